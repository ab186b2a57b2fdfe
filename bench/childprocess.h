#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// A whole program run to its end, measured as its user meets it: wall time from the spawn to
// its end, and from wait4 the CPU time of every thread and its peak resident size.
struct ChildUsage {
    bool ok = false;
    int exitStatus = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs `program` with `arguments` and this environment, its standard output to `output` and its
// errors to `errors`.
inline ChildUsage runChild(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment,
                           const QString &output = QStringLiteral("/dev/null"),
                           const QString &errors = QStringLiteral("/dev/null")) {
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argumentBytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString &entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    const QByteArray outputPath = QFile::encodeName(output);
    const QByteArray errorPath = QFile::encodeName(errors);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildUsage usage;
    if (spawned != 0)
        return usage;
    int status = 0;
    rusage resources{};
    if (wait4(pid, &status, 0, &resources) != pid)
        return usage;
    usage.seconds = double(clock.nsecsElapsed()) / 1e9;
    usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usage.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usage.cpuSeconds = double(resources.ru_utime.tv_sec + resources.ru_stime.tv_sec) +
                       double(resources.ru_utime.tv_usec + resources.ru_stime.tv_usec) / 1e6;
    usage.peakMiB = double(resources.ru_maxrss) / 1024.0;
    return usage;
}
