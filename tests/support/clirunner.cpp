#include "clirunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

CliRunner::CliRunner(Home home) {
    if (home == Home::test)
        return;
    m_valid = m_root.isValid();
    const QList<std::pair<const char *, const char *>> folders = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &[name, folder] : folders) {
        const QString path = m_root.filePath(QString::fromLatin1(folder));
        m_valid = m_valid && QDir().mkpath(path);
        m_environment.insert(QString::fromLatin1(name), path);
    }
    // As the session makes it: a runtime folder no other user may enter.
    m_valid = m_valid && QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ExeOwner);
}

QString CliRunner::buildProgram(const QString &name) {
    return qEnvironmentVariable("VANTROVE_BINARY_DIR") + QStringLiteral("/src/cli/") + name;
}

CliRunner::Result CliRunner::cli(const QStringList &arguments, const QProcessEnvironment &extra,
                                 const Interrupt &interrupt) const {
    return run(buildProgram(), arguments, extra, interrupt);
}

CliRunner::Result CliRunner::run(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &extra,
                                 const Interrupt &interrupt) const {
    QProcessEnvironment environment = m_environment;
    environment.insert(extra);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!m_workingDirectory.isEmpty())
        process.setWorkingDirectory(m_workingDirectory);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop, &result] {
        result.timedOut = true;
        loop.quit();
    });
    // The condition is asked as the loop turns; the signal goes once, to the program itself
    // (vantrove-cli replaces itself with the program that does the work: the same process).
    QTimer watch;
    if (interrupt.signal != 0 && interrupt.when) {
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (!interrupt.when())
                return;
            watch.stop();
            if (process.state() == QProcess::Running)
                ::kill(pid_t(process.processId()), interrupt.signal);
        });
        watch.start(5);
    }
    deadline.start(m_timeout);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    watch.stop();
    if (result.timedOut) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.elapsedMs = clock.elapsed();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (!result.timedOut && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

CliRunner::Result CliRunner::cliBytes(const QList<QByteArray> &arguments) const {
    Result result;
    const QByteArray program = QFile::encodeName(buildProgram());
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    QList<QByteArray> variables;
    for (const QString &variable : m_environment.toStringList())
        variables.append(QFile::encodeName(variable));
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const QByteArray folder = QFile::encodeName(m_workingDirectory);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (started != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }

    // Both outputs are read as they come, the event loop turning, until the program has closed
    // them (or the time is up).
    QEventLoop loop;
    int open = 2;
    QSocketNotifier outReady(out[0], QSocketNotifier::Read);
    QSocketNotifier errReady(err[0], QSocketNotifier::Read);
    const auto drain = [&](int fd, QByteArray &into, QSocketNotifier &notifier) {
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, count);
        } else if (count == 0 || errno != EINTR) {
            notifier.setEnabled(false);
            if (--open == 0)
                loop.quit();
        }
    };
    QObject::connect(&outReady, &QSocketNotifier::activated, &loop,
                     [&] { drain(out[0], result.out, outReady); });
    QObject::connect(&errReady, &QSocketNotifier::activated, &loop,
                     [&] { drain(err[0], result.err, errReady); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop, &result] {
        result.timedOut = true;
        loop.quit();
    });
    deadline.start(m_timeout);
    loop.exec();
    if (result.timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.elapsedMs = clock.elapsed();
    ::close(out[0]);
    ::close(err[0]);
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

void CliRunner::setVariable(const QString &name, const QString &value) {
    m_environment.insert(name, value);
}

void CliRunner::removeVariable(const QString &name) {
    m_environment.remove(name);
}

QString CliRunner::variable(const char *name) const {
    return m_environment.value(QString::fromLatin1(name));
}
