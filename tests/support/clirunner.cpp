#include "clirunner.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

CliRunner::CliRunner(Home home) {
    if (home == Home::test)
        return;
    m_valid = m_root.isValid();
    const QList<std::pair<const char *, const char *>> folders = {
        {"HOME", "home"},           {"XDG_DATA_HOME", "data"},   {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "runtime"},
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

CliRunner::Result CliRunner::cli(const QStringList &arguments) const {
    return run(buildProgram(), arguments);
}

CliRunner::Result CliRunner::run(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &extra) const {
    QProcessEnvironment environment = m_environment;
    environment.insert(extra);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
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
    deadline.start(m_timeout);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (result.timedOut) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (!result.timedOut && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

void CliRunner::setVariable(const QString &name, const QString &value) {
    m_environment.insert(name, value);
}

QString CliRunner::variable(const char *name) const {
    return m_environment.value(QString::fromLatin1(name));
}
