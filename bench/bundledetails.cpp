// `vantrove-cli inspect --details` of 1 GiB bundles with native code for four ABIs, as a whole
// process, each against what a script does to read the same members once:
// - signed by jarsigner (every member's digest checked, the libraries' ELF headers read in the
//   same pass): against `unzip -p bundle | sha256sum`;
// - unsigned (the listing, the manifest, then the libraries alone for their ELF headers):
//   against `unzip -l bundle` plus `unzip -p bundle <manifest> <libraries…>`.
// Both sides run in the same rounds, in turn, with the bundle in the page cache; wall time and
// CPU (the processes' user and system time) are printed, and the ratio of the wall times.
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

// The libraries of the bundles: two per ABI, 16 MiB each, 16 KB aligned.
const QStringList abis{"arm64-v8a", "armeabi-v7a", "x86", "x86_64"};
QStringList libraryNames() {
    QStringList names;
    for (const QString &abi : abis) {
        for (const char *name : {"libgame.so", "libengine.so"})
            names.append(QStringLiteral("base/lib/%1/%2").arg(abi, QLatin1String(name)));
    }
    return names;
}

Run details(const QString &path, bool signedBundle) {
    QByteArray output;
    const Run run = measure(QStringLiteral(VANTROVE_CLI), {"inspect", "--details", path}, &output);
    if (signedBundle && !output.contains("\"verified\":true")) {
        std::fprintf(stderr, "the signature did not verify: %s\n", output.constData());
        std::exit(1);
    }
    if (output.count("\"align\":16384") != libraryNames().size()) {
        std::fprintf(stderr, "the libraries were not all read: %s\n", output.constData());
        std::exit(1);
    }
    return run;
}

Run byHand(const QString &path, bool signedBundle) {
    if (signedBundle)
        return measure(QStringLiteral("/bin/sh"),
                       {"-c", "/usr/bin/unzip -p \"$1\" | sha256sum >/dev/null", "sh", path});
    QStringList arguments{"-c",
                          "f=$1; shift; /usr/bin/unzip -l \"$f\" >/dev/null && "
                          "/usr/bin/unzip -p \"$f\" \"$@\" >/dev/null",
                          "sh", path, QString::fromLatin1(AabBuilder::manifestMember)};
    arguments += libraryNames();
    return measure(QStringLiteral("/bin/sh"), arguments);
}

// A bundle of stored (not compressed) members up to `size` bytes: native libraries for four
// ABIs (ELF headers, then filler) and assets of 4 MiB each, as a big game ships them; then,
// when asked, signed by jarsigner.
QString makeBundle(const QTemporaryDir &dir, qint64 size, bool signedBundle) {
    const QString folder = dir.filePath(signedBundle ? QStringLiteral("signed") : QStringLiteral("unsigned"));
    QDir(folder).mkpath(QStringLiteral("base/assets"));
    QDir(folder).mkpath(QStringLiteral("base/manifest"));
    for (const QString &abi : abis)
        QDir(folder).mkpath(QStringLiteral("base/lib/") + abi);
    QFile manifest(QDir(folder).filePath(QString::fromLatin1(AabBuilder::manifestMember)));
    if (!manifest.open(QIODevice::WriteOnly) ||
        manifest.write(AabBuilder::manifestFor(QStringLiteral("com.example.big"), 1,
                                               QStringLiteral("1.0"))) < 0)
        return {};
    manifest.close();
    QStringList names{QString::fromLatin1(AabBuilder::manifestMember)};
    constexpr qint64 libraryBytes = 16 << 20;
    for (const QString &name : libraryNames()) {
        const QString file = QDir(folder).filePath(name);
        const bool wide = name.contains("64");
        const QByteArray headers = AabBuilder::elfLibrary(wide ? 64 : 32, wide ? AabBuilder::machineAarch64 : AabBuilder::machineArm,
                                                          {0x4000, 0x4000});
        QFile library(file);
        if (!makeFile(file, libraryBytes) || !library.open(QIODevice::ReadWrite) ||
            library.write(headers) != headers.size())
            return {};
        names.append(name);
    }
    constexpr qint64 piece = 4 << 20;
    for (qint64 i = 0; i * piece < size - libraryBytes * libraryNames().size(); ++i) {
        const QString name = QStringLiteral("base/assets/level%1.bin").arg(i, 4, 10, QChar(u'0'));
        if (!makeFile(QDir(folder).filePath(name), piece))
            return {};
        names.append(name);
    }
    const QString path = dir.filePath(signedBundle ? QStringLiteral("signed.aab") : QStringLiteral("unsigned.aab"));
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("/usr/bin/zip"), QStringList{QStringLiteral("-q0"), path} + names);
    zip.waitForFinished(-1);
    QDir(folder).removeRecursively();
    if (zip.exitCode() != 0)
        return {};
    if (!signedBundle)
        return path;
    const QString keystore = dir.filePath(QStringLiteral("upload.p12"));
    if (!JarSigning::makeKey(keystore, QStringLiteral("CN=Bench Upload, C=FR")) ||
        !JarSigning::sign(path, keystore))
        return {};
    return path;
}

// The rounds of one comparison; returns whether it met the goal.
bool compare(const QString &path, bool signedBundle, int rounds) {
    // One untimed pass of each, so that both find the file in the page cache.
    (void)details(path, signedBundle);
    (void)byHand(path, signedBundle);

    Run ours;
    Run bare;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool oursFirst = round % 2 == 0;
            const bool isOurs = (side == 0) == oursFirst;
            const Run run = isOurs ? details(path, signedBundle) : byHand(path, signedBundle);
            Run &total = isOurs ? ours : bare;
            total.wallSeconds += run.wallSeconds;
            total.cpuSeconds += run.cpuSeconds;
        }
    }
    const double ratio = ours.wallSeconds / bare.wallSeconds;
    std::printf("bench_bundledetails: a %lld MiB bundle with native code, %s, %d rounds\n",
                qlonglong(QFileInfo(path).size() >> 20),
                signedBundle ? "signed by jarsigner" : "unsigned", rounds);
    std::printf("  vantrove-cli inspect --details   %8.1f ms wall %8.1f ms CPU each\n",
                ours.wallSeconds * 1e3 / rounds, ours.cpuSeconds * 1e3 / rounds);
    std::printf("  %-32s %8.1f ms wall %8.1f ms CPU each\n",
                signedBundle ? "unzip -p | sha256sum" : "unzip -l + unzip -p of the members",
                bare.wallSeconds * 1e3 / rounds, bare.cpuSeconds * 1e3 / rounds);
    std::printf("  ratio (wall)                     %8.2f     (goal <= %.2f)  %s\n", ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
    return ratio <= goal;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const qint64 mebibytes = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 1024;

    QTemporaryDir dir;
    for (const bool signedBundle : {true, false}) {
        const QString path = makeBundle(dir, mebibytes << 20, signedBundle);
        if (path.isEmpty()) {
            std::fprintf(stderr, "bench_bundledetails: could not make the bundle\n");
            return 1;
        }
        (void)compare(path, signedBundle, rounds);
        QFile::remove(path);
    }
    return 0;
}
