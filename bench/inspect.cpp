// Inspects every real bundle of the fixtures folder with AABInspector::inspect and, in the same
// run, extracts the same member with a bare `unzip -p` (no parsing). Prints both times and their
// ratio. Usage: bench_inspect [rounds]; VANTROVE_FIXTURES overrides the folder.

#include "aabinspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <exception>

namespace {

constexpr auto member = "base/manifest/AndroidManifest.xml";
constexpr double goal = 1.30;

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
    return 0;
}
