// Inspects every real bundle of the fixtures folder with AABInspector::inspect and, in the same
// run, extracts the same member with a bare `unzip -p` (no parsing). Prints both times and their
// ratio. Then the same as whole processes, as a script pays for them: `vantrove-cli inspect FILE`
// against `unzip -p FILE member`, each started, run and waited for, comparing the CPU time
// (user and system, the process and the children it waited for) that each costs.
// Usage: bench_inspect [rounds]; VANTROVE_FIXTURES overrides the folder, VANTROVE_CLI the
// vantrove-cli measured (another build's, to compare).

#include "aabinspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <vector>
#include <cstdio>
#include <exception>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr auto member = "base/manifest/AndroidManifest.xml";
constexpr double goal = 1.30;
constexpr double processGoal = 1.20;

// The bundles the folder's table gives values for; the negatives are left out.
QStringList realBundles(const QString &folder) {
    QStringList paths;
    QFile table(folder + QStringLiteral("/expected.tsv"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    table.readLine();
    while (!table.atEnd()) {
        const QStringList columns = QString::fromUtf8(table.readLine()).split(u'\t');
        if (columns.size() > 5 && !columns[5].isEmpty())
            paths.append(QDir(folder).absoluteFilePath(columns[0]));
    }
    return paths;
}

qint64 bareExtraction(const QString &path) {
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"),
                {QStringLiteral("-p"), path, QString::fromLatin1(member)});
    unzip.waitForFinished(-1);
    const QByteArray bytes = unzip.readAllStandardOutput();
    if (unzip.exitCode() != 0 || bytes.isEmpty()) {
        std::fprintf(stderr, "unzip failed on %s\n", qPrintable(path));
        std::exit(1);
    }
    return bytes.size();
}

qint64 inspection(const QString &path) {
    try {
        return AABInspector::inspect(QUrl::fromLocalFile(path)).applicationId.size();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "inspection failed on %s: %s\n", qPrintable(path), error.what());
        std::exit(1);
    }
}

// The CPU time, in microseconds, of the children waited for so far (and of theirs).
qint64 childrenCpuUs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Runs a program to its end with its output thrown away; its CPU time in microseconds.
qint64 processCpuUs(const QList<QByteArray> &arguments) {
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const qint64 before = childrenCpuUs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return childrenCpuUs() - before;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    QString folder = qEnvironmentVariable("VANTROVE_FIXTURES");
    if (folder.isEmpty())
        folder = QStringLiteral(VANTROVE_FIXTURES_DIR);

    const QStringList bundles = realBundles(folder);
    if (bundles.isEmpty()) {
        std::printf("bench_inspect: no real bundles in %s, nothing measured\n", qPrintable(folder));
        return 0;
    }

    // One untimed pass so that both sides find the files in the page cache.
    for (const QString &path : bundles) {
        (void)bareExtraction(path);
        (void)inspection(path);
    }

    // The two sides alternate which goes first, file by file, so that neither keeps the
    // advantage of a warmer cache or a quieter machine.
    qint64 oursNs = 0;
    qint64 bareNs = 0;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < bundles.size(); ++i) {
            const bool oursFirst = (round + i) % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool ours = (side == 0) == oursFirst;
                timer.start();
                (void)(ours ? inspection(bundles[i]) : bareExtraction(bundles[i]));
                (ours ? oursNs : bareNs) += timer.nsecsElapsed();
            }
        }
    }

    const double count = double(rounds) * double(bundles.size());
    const double oursMs = double(oursNs) / 1e6;
    const double bareMs = double(bareNs) / 1e6;
    const double ratio = double(oursNs) / double(bareNs);
    std::printf("bench_inspect: %lld real bundles x %d rounds\n", qlonglong(bundles.size()),
                rounds);
    std::printf("  AABInspector::inspect %9.1f ms  (%.2f ms each)\n", oursMs, oursMs / count);
    std::printf("  bare unzip -p         %9.1f ms  (%.2f ms each)\n", bareMs, bareMs / count);
    std::printf("  ratio                 %9.2f     (goal <= %.2f)  %s\n", ratio, goal,
                ratio <= goal ? "ok" : "MISSED");

    // Whole processes. CPU time is counted in clock ticks by the kernel: many runs are summed.
    QByteArray cli = qgetenv("VANTROVE_CLI");
    if (cli.isEmpty())
        cli = VANTROVE_CLI_PATH;
    const int processRounds = rounds * 5;
    qint64 cliUs = 0;
    qint64 unzipUs = 0;
    for (int round = 0; round < processRounds; ++round) {
        for (qsizetype i = 0; i < bundles.size(); ++i) {
            const QByteArray path = QFile::encodeName(bundles[i]);
            const QList<QByteArray> ours{cli, "inspect", path};
            const QList<QByteArray> bare{"/usr/bin/unzip", "-p", path, member};
            if ((round + i) % 2 == 0) {
                cliUs += processCpuUs(ours);
                unzipUs += processCpuUs(bare);
            } else {
                unzipUs += processCpuUs(bare);
                cliUs += processCpuUs(ours);
            }
        }
    }
    const double runs = double(processRounds) * double(bundles.size());
    const double processRatio = double(cliUs) / double(qMax<qint64>(unzipUs, 1));
    std::printf("whole processes, %.0f runs each (CPU time, user + system):\n", runs);
    std::printf("  %s inspect  %.2f ms each\n", cli.constData(), double(cliUs) / 1e3 / runs);
    std::printf("  unzip -p               %.2f ms each\n", double(unzipUs) / 1e3 / runs);
    std::printf("  ratio                 %9.2f     (goal <= %.2f)  %s\n", processRatio,
                processGoal, processRatio <= processGoal ? "ok" : "MISSED");
    return 0;
}
