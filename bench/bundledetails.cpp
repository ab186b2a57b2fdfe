// `vantrove-cli inspect --details` of a 1 GiB bundle signed by jarsigner (every member's digest
// checked against the signature), as a whole process, against what a script does to read every
// member once and hash it: `unzip -p bundle | sha256sum`. Both run in the same rounds, in turn,
// with the bundle in the page cache; wall time and CPU (the processes' user and system time)
// are printed, and the ratio of the wall times.
// Usage: bench_bundledetails [rounds] [size in MiB]

#include "aabbuilder.h"
#include "jarsigning.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr double goal = 1.30;

double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Runs a program to its end; its output is kept in `output`. Exits the bench when it fails.
Run measure(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    Run run;
    run.wallSeconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    if (output)
        *output = process.readAllStandardOutput();
    return run;
}

Run details(const QString &path) {
    QByteArray output;
    const Run run = measure(QStringLiteral(VANTROVE_CLI), {"inspect", "--details", path}, &output);
    if (!output.contains("\"verified\":true")) {
        std::fprintf(stderr, "the signature did not verify: %s\n", output.constData());
        std::exit(1);
    }
    return run;
}

Run byHand(const QString &path) {
    return measure(QStringLiteral("/bin/sh"),
                   {"-c", "/usr/bin/unzip -p \"$1\" | sha256sum >/dev/null", "sh", path});
}

// A bundle of stored (not compressed) members up to `size` bytes: a native library and assets
// of 4 MiB each, as a big game ships them; then signed by jarsigner.
QString makeBundle(const QTemporaryDir &dir, qint64 size) {
    const QString folder = dir.filePath(QStringLiteral("content"));
    QDir(folder).mkpath(QStringLiteral("base/assets"));
    QDir(folder).mkpath(QStringLiteral("base/manifest"));
    QDir(folder).mkpath(QStringLiteral("base/lib/arm64-v8a"));
    QFile manifest(QDir(folder).filePath(QString::fromLatin1(AabBuilder::manifestMember)));
    if (!manifest.open(QIODevice::WriteOnly) ||
        manifest.write(AabBuilder::manifestFor(QStringLiteral("com.example.big"), 1,
                                               QStringLiteral("1.0"))) < 0)
        return {};
    manifest.close();
    QStringList names{QString::fromLatin1(AabBuilder::manifestMember),
                      QStringLiteral("base/lib/arm64-v8a/libgame.so")};
    if (!makeFile(QDir(folder).filePath(names.last()), 4 << 20))
        return {};
    constexpr qint64 piece = 4 << 20;
    for (qint64 i = 0; i * piece < size; ++i) {
        const QString name = QStringLiteral("base/assets/level%1.bin").arg(i, 4, 10, QChar(u'0'));
        if (!makeFile(QDir(folder).filePath(name), piece))
            return {};
        names.append(name);
    }
    const QString path = dir.filePath(QStringLiteral("big.aab"));
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("/usr/bin/zip"), QStringList{QStringLiteral("-q0"), path} + names);
    zip.waitForFinished(-1);
    QDir(folder).removeRecursively();
    if (zip.exitCode() != 0)
        return {};
    const QString keystore = dir.filePath(QStringLiteral("upload.p12"));
    if (!JarSigning::makeKey(keystore, QStringLiteral("CN=Bench Upload, C=FR")) ||
        !JarSigning::sign(path, keystore))
        return {};
    return path;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const qint64 mebibytes = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 1024;

    QTemporaryDir dir;
    const QString path = makeBundle(dir, mebibytes << 20);
    if (path.isEmpty()) {
        std::fprintf(stderr, "bench_bundledetails: could not make the bundle\n");
        return 1;
    }

    // One untimed pass of each, so that both find the file in the page cache.
    (void)details(path);
    (void)byHand(path);

    Run ours;
    Run bare;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = round % 2 == 0;
            const bool isOurs = (side == 0) == oursFirst;
            const Run run = isOurs ? details(path) : byHand(path);
            Run &total = isOurs ? ours : bare;
            total.wallSeconds += run.wallSeconds;
            total.cpuSeconds += run.cpuSeconds;
        }
    }
    const double ratio = ours.wallSeconds / bare.wallSeconds;
    std::printf("bench_bundledetails: a %lld MiB bundle signed by jarsigner, %d rounds\n",
                qlonglong(QFileInfo(path).size() >> 20), rounds);
    std::printf("  vantrove-cli inspect --details   %8.1f ms wall %8.1f ms CPU each\n",
                ours.wallSeconds * 1e3 / rounds, ours.cpuSeconds * 1e3 / rounds);
    std::printf("  unzip -p | sha256sum             %8.1f ms wall %8.1f ms CPU each\n",
                bare.wallSeconds * 1e3 / rounds, bare.cpuSeconds * 1e3 / rounds);
    std::printf("  ratio (wall)                     %8.2f     (goal <= %.2f)  %s\n", ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
    return 0;
}
