// A change of the list over a long history: how long the interface thread is held, and what a
// write costs now that it reads the file under the history's lock and lays one program's changes
// on it. The baseline is writing the same history whole without reading it (what a save used to
// cost, on whichever thread); the window hands its changed rows to its writer thread instead.
#include "appmodel.h"
#include "history.h"
#include "historychanges.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int rounds = 9;

// The process's resident memory now, in KiB, from /proc.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString ms(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    useBenchEnvironment(home);
    QGuiApplication app(argc, argv);

    const QList<BuildItem> rows = benchHistory(rowCount);
    QList<double> written, merged, handedOver, onDisk;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (Storage::save(rows))
            return 1;
        written.append(timer.nsecsElapsed() / 1e6);
    }
    // What `vantrove-cli send` does at each step of a send: one row laid on the whole file.
    for (int round = 0; round < rounds; ++round) {
        BuildItem changed = rows.at(round + 1);
        changed.detail = QStringLiteral("tour %1").arg(round);
        HistoryChanges change;
        change.update(changed);
        QElapsedTimer timer;
        timer.start();
        if (Storage::apply(change))
            return 1;
        merged.append(timer.nsecsElapsed() / 1e6);
    }

    const qint64 beforeModel = residentKiB();
    AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
    model.start();
    if (!QTest::qWaitFor([&model] { return !model.isLoadingHistory(); }, 60000))
        return 1;
    const qint64 loaded = residentKiB();
    for (int round = 0; round < rounds; ++round) {
        // A row a command-line send hands over: one row changed, the history read and written.
        BuildItem handed = model.items().at(2 * round + 1);
        handed.status = BuildItem::Status::sent;
        handed.detail = QStringLiteral("remis %1").arg(round);
        QElapsedTimer timer;
        timer.start();
        model.takeInFinishedRow(handed);
        handedOver.append(timer.nsecsElapsed() / 1e6);
        if (!model.waitUntilSaved(std::chrono::seconds(60)))
            return 1;
        onDisk.append(timer.nsecsElapsed() / 1e6);
    }

    const qint64 afterWrites = residentKiB();

    QTextStream out(stdout);
    out << "historysave: " << rowCount << " rows, median of " << rounds << " changes\n";
    out << "  whole list written, unread (baseline):          " << ms(median(written))
        << " ms\n";
    out << "  one row laid on the file under its lock:        " << ms(median(merged)) << " ms ("
        << QString::number(median(merged) / median(written), 'f', 2) << "x baseline)\n";
    out << "  window: interface thread, handed to the writer: " << ms(median(handedOver))
        << " ms (" << QString::number(median(handedOver) / median(written), 'f', 4)
        << "x baseline)\n";
    out << "  window: until on disk:                          " << ms(median(onDisk)) << " ms\n";
    // The writer keeps the file as it last read it, to tell what others changed: the memory it
    // adds to the list's own.
    out << "  memory: history in the window " << (loaded - beforeModel) / 1024
        << " MiB, after its writes " << (afterWrites - beforeModel) / 1024 << " MiB\n";
    return 0;
}
