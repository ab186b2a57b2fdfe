// Downloads a 1 GiB archive with Http::downloadToFile, the way the updater does, from a local
// server (this program started with --serve, so that only the client is measured here) and
// from a file:// URL; the same bytes with curl and cp in the same run are the baselines. Prints
// the throughputs, the client's peak memory over its idle size, and the interface thread's
// longest stall: the worst lateness of a 5 ms timer while the download runs.
//
//   bench_download [--tls]   (--tls: the server speaks TLS, with a certificate of an authority
//   made for the run that both clients trust)

#include "fakeserver.h"
#include "http.h"
#include "measure.h"
#include "testauthority.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr qint64 bigSize = qint64(1) << 30;
constexpr qint64 warmUpSize = qint64(4) << 20;
constexpr int tickMs = 5;

// Serves the big archive and the small one of the warm-up.
int runServer(const QString &big, const QString &small, const QStringList &tls) {
    FakeServer server;
    if (tls.size() == 2)
        server.useTls(tls.at(0), tls.at(1));
    for (const auto &[path, file] : {std::pair{QStringLiteral("/archive.zip"), big},
                                     std::pair{QStringLiteral("/small.zip"), small}}) {
        FakeResponse response;
        response.bodyFile = file;
        response.headers = {{"Content-Type", "application/zip"}};
        server.route("GET", path, [response](const FakeRequest &) { return response; });
    }
    if (!server.listen())
        return 1;
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = -1;
    double cpuSeconds = 0; // this process's, both threads
    qint64 peakOverIdleKiB = 0;
    double longestStallMs = 0;
};

// One download, with the stall probe running on this (the interface) thread.
Run download(const QUrl &url, const QString &target, bool measureMemory) {
    Run run;
    QFile::remove(target);
    qint64 idleKiB = 0;
    if (measureMemory) {
        resetPeak();
        idleKiB = statusKiB("VmHWM");
    }
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(tickMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double late = sinceTick.nsecsElapsed() / 1e6 - tickMs;
        run.longestStallMs = qMax(run.longestStallMs, late);
        sinceTick.restart();
    });
    QString failure;
    const double cpuBefore = cpuOf(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    probe.start();
    auto fetch = [&]() -> QCoro::Task<void> {
        try {
            Http::DownloadOptions options;
            options.filePath = target;
            QCoro::Task<Http::FileDownload> downloading = Http::downloadToFile(url, options);
            const Http::FileDownload done = co_await std::move(downloading);
            if (done.size != QFileInfo(target).size())
                failure = QStringLiteral("size mismatch");
        } catch (const std::exception &e) {
            failure = describe(e);
        }
    };
    QCoro::waitFor(fetch());
    probe.stop();
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuOf(RUSAGE_SELF) - cpuBefore;
    if (measureMemory)
        run.peakOverIdleKiB = statusKiB("VmHWM") - idleKiB;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
        run.seconds = -1;
    }
    QFile::remove(target);
    return run;
}

// The baseline program's time and CPU (a child, counted once it has been waited for).
Run timed(const QString &program, const QStringList &arguments) {
    QProcess process;
    Run run;
    const double cpuBefore = cpuOf(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return run;
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuOf(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

// The better of two rounds for each, the two clients taking turns: the machine is shared, and a
// neighbour's burst should not decide the figure. Memory and stalls: the worse round.
Run better(const Run &a, const Run &b) {
    if (a.seconds < 0 || b.seconds < 0)
        return Run();
    Run run;
    run.seconds = qMin(a.seconds, b.seconds);
    run.cpuSeconds = qMin(a.cpuSeconds, b.cpuSeconds);
    run.peakOverIdleKiB = qMax(a.peakOverIdleKiB, b.peakOverIdleKiB);
    run.longestStallMs = qMax(a.longestStallMs, b.longestStallMs);
    return run;
}

// goal: the least ratio to the baseline, 0 for none (cp copies within the kernel and hashes
// nothing: a reference, not a target).
void print(const char *name, const Run &run, const Run &baselineRun, const char *baseline,
           double goal) {
    const double mb = bigSize / 1e6;
    const double rate = mb / run.seconds;
    const double baseRate = mb / baselineRun.seconds;
    const double overIdleMiB = run.peakOverIdleKiB / 1024.0;
    std::printf("  %s\n", name);
    std::printf("    downloadToFile     %8.1f MB/s   %6.2f s CPU\n", rate, run.cpuSeconds);
    if (goal > 0)
        std::printf("    %-18s %8.1f MB/s   %6.2f s CPU   ratio %.2f (goal >= %.2f)  %s\n",
                    baseline, baseRate, baselineRun.cpuSeconds, rate / baseRate, goal,
                    rate / baseRate >= goal ? "ok" : "MISSED");
    else
        std::printf("    %-18s %8.1f MB/s   %6.2f s CPU   ratio %.2f\n", baseline, baseRate,
                    baselineRun.cpuSeconds, rate / baseRate);
    std::printf("    peak over idle     %8.1f MiB  (goal < 64)   %s\n", overIdleMiB,
                overIdleMiB < 64 ? "ok" : "MISSED");
    std::printf("    longest stall      %8.1f ms   (goal < 50)   %s\n", run.longestStallMs,
                run.longestStallMs < 50 ? "ok" : "MISSED");
}

int runClient(bool tls) {
    TestAuthority authority;
    QStringList serverArguments;
    QStringList curlArguments{QStringLiteral("-sS")};
    if (tls) {
        const TestAuthority::Issued issued = authority.issue();
        qputenv("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());
        serverArguments << QStringLiteral("--tls") << issued.certificatePath << issued.keyPath;
        curlArguments << QStringLiteral("--cacert") << authority.certificatePath();
    }
    const QString scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.zip"));
    const QString small = dir.filePath(QStringLiteral("small.zip"));
    const QString target = dir.filePath(QStringLiteral("update.zip"));
    if (!dir.isValid() || !makeFile(big, bigSize) || !makeFile(small, warmUpSize)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--serve"), big, small} + serverArguments);
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const auto port = quint16(server.readLine().trimmed().toUInt());
    auto stopServer = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });
    const QUrl remote(QStringLiteral("%1://127.0.0.1:%2/archive.zip").arg(scheme).arg(port));

    // Warm up the network stack (its first request loads plugins), the page cache and the
    // writer thread.
    const QUrl smallRemote(QStringLiteral("%1://127.0.0.1:%2/small.zip").arg(scheme).arg(port));
    if (download(QUrl::fromLocalFile(small), target, false).seconds < 0 ||
        download(smallRemote, target, false).seconds < 0)
        return 1;

    const QStringList curlDownload = curlArguments + QStringList{QStringLiteral("-o"), target,
                                                                 remote.toString()};
    const Run network1 = download(remote, target, true);
    const Run curl1 = timed(QStringLiteral("curl"), curlDownload);
    QFile::remove(target);
    const Run curl2 = timed(QStringLiteral("curl"), curlDownload);
    QFile::remove(target);
    const Run network2 = download(remote, target, true);
    const Run local1 = download(QUrl::fromLocalFile(big), target, true);
    const Run cp1 = timed(QStringLiteral("cp"), {big, target});
    QFile::remove(target);
    const Run cp2 = timed(QStringLiteral("cp"), {big, target});
    QFile::remove(target);
    const Run local2 = download(QUrl::fromLocalFile(big), target, true);
    const Run network = better(network1, network2);
    const Run curl = better(curl1, curl2);
    const Run local = better(local1, local2);
    const Run cp = better(cp1, cp2);
    if (network.seconds < 0 || local.seconds < 0 || curl.seconds < 0 || cp.seconds < 0)
        return 1;

    std::printf("bench_download: 1 GiB archive written to disk and hashed (better of two "
                "rounds each, taking turns)\n");
    print(tls ? "from the local server (https)" : "from the local server (http)", network, curl,
          "curl -o", 0.8);
    print("from file://", local, cp, "cp", 0);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype serve = arguments.indexOf(QStringLiteral("--serve"));
    if (serve > 0 && serve + 2 < arguments.size()) {
        const qsizetype tls = arguments.indexOf(QStringLiteral("--tls"));
        return runServer(arguments.at(serve + 1), arguments.at(serve + 2),
                         tls > 0 ? arguments.mid(tls + 1, 2) : QStringList());
    }
    return runClient(arguments.contains(QStringLiteral("--tls")));
}
