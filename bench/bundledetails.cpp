// Reads the details of a 1 GiB signed bundle (BundleDetailsReader::read: the listing, the
// manifest, the signature file and block, the signature checked) and, in the same run, does
// what a script would do by hand for the same facts: `unzip -l` of the bundle and `unzip -p` of
// each of those three members, without parsing anything. Prints both times and their ratio.
// Usage: bench_bundledetails [rounds] [size in MiB]

#include "aabbuilder.h"
#include "bundledetails.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace {

constexpr double goal = 1.20;

void run(const QStringList &arguments) {
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"), arguments);
    unzip.waitForFinished(-1);
    if (unzip.exitCode() != 0 || unzip.readAllStandardOutput().isEmpty()) {
        std::fprintf(stderr, "unzip %s failed\n", qPrintable(arguments.join(u' ')));
        std::exit(1);
    }
}

void byHand(const QString &path, const ArchiveLayout &layout) {
    run({QStringLiteral("-l"), path});
    run({QStringLiteral("-p"), path, QString::fromLatin1(AabBuilder::manifestMember)});
    run({QStringLiteral("-p"), path, layout.signatureFile});
    run({QStringLiteral("-p"), path, layout.signatureBlock});
}

qint64 details(const QString &path) {
    try {
        const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
        if (!read.signing.verified) {
            std::fprintf(stderr, "the signature did not verify\n");
            std::exit(1);
        }
        return read.size;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "reading failed: %s\n", error.what());
        std::exit(1);
    }
}

// A signed bundle, then filler members stored (not compressed) up to `size` bytes: a native
// library and assets of 4 MiB each, as a big game ships them.
QString makeBundle(const QTemporaryDir &dir, qint64 size) {
    const QString signedPath = AabBuilder::writeSignedBundleWith(
        dir.filePath(QStringLiteral("big.aab")),
        AabBuilder::manifestFor(QStringLiteral("com.example.big"), 1, QStringLiteral("1.0")),
        {{QStringLiteral("base/lib/arm64-v8a/libgame.so"), QByteArray(4096, 'x')}},
        TestSigner::Key::release);
    if (signedPath.isEmpty())
        return {};
    const QString filler = dir.filePath(QStringLiteral("filler"));
    QDir(filler).mkpath(QStringLiteral("base/assets"));
    constexpr qint64 piece = 4 << 20;
    QStringList names;
    for (qint64 i = 0; i * piece < size; ++i) {
        const QString name = QStringLiteral("base/assets/level%1.bin").arg(i, 4, 10, QChar(u'0'));
        if (!makeFile(QDir(filler).filePath(name), piece))
            return {};
        names.append(name);
    }
    QProcess zip;
    zip.setWorkingDirectory(filler);
    zip.start(QStringLiteral("/usr/bin/zip"), QStringList{QStringLiteral("-q0"), signedPath} + names);
    zip.waitForFinished(-1);
    QDir(filler).removeRecursively();
    return zip.exitCode() == 0 ? signedPath : QString();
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
    QProcess listing;
    listing.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), path});
    listing.waitForFinished(-1);
    const ArchiveLayout layout = BundleDetailsReader::layoutOf(listing.readAllStandardOutput());

    // One untimed pass of each, so that both find the file in the page cache.
    (void)details(path);
    byHand(path, layout);

    qint64 oursNs = 0;
    qint64 bareNs = 0;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (side == 0) == (round % 2 == 0);
            timer.start();
            if (ours)
                (void)details(path);
            else
                byHand(path, layout);
            (ours ? oursNs : bareNs) += timer.nsecsElapsed();
        }
    }
    const double ratio = double(oursNs) / double(bareNs);
    std::printf("bench_bundledetails: a %lld MiB signed bundle, %d rounds\n",
                qlonglong(QFileInfo(path).size() >> 20), rounds);
    std::printf("  BundleDetailsReader::read %8.1f ms each\n", double(oursNs) / 1e6 / rounds);
    std::printf("  unzip -l + 3 x unzip -p   %8.1f ms each\n", double(bareNs) / 1e6 / rounds);
    std::printf("  ratio                     %8.2f     (goal <= %.2f)  %s\n", ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
    return 0;
}
