// A change of the list over a long history: how long the interface thread is held. The baseline
// is writing the same history where the change happens (what a save used to cost the window);
// the model hands the list to its writer thread instead.
#include "appmodel.h"
#include "history.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int rounds = 9;

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    useBenchEnvironment(home);
    QGuiApplication app(argc, argv);

    const QList<BuildItem> rows = benchHistory(rowCount);
    QList<double> inPlace, handedOver, onDisk;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (Storage::save(rows))
            return 1;
        inPlace.append(timer.nsecsElapsed() / 1e6);
    }

    AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
    model.start();
    if (!QTest::qWaitFor([&model] { return !model.isLoadingHistory(); }, 60000))
        return 1;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Removing a row that is not there changes nothing but still saves the whole list.
        model.remove(QUuid::createUuid().toString());
        handedOver.append(timer.nsecsElapsed() / 1e6);
        if (!model.waitUntilSaved(std::chrono::seconds(60)))
            return 1;
        onDisk.append(timer.nsecsElapsed() / 1e6);
    }

    QTextStream out(stdout);
    out << "historysave: " << rowCount << " rows, median of " << rounds << " changes\n";
    out << "  interface thread, written in place (baseline): "
        << QString::number(median(inPlace), 'f', 2) << " ms\n";
    out << "  interface thread, handed to the writer:         "
        << QString::number(median(handedOver), 'f', 2) << " ms ("
        << QString::number(median(handedOver) / median(inPlace), 'f', 4) << "x baseline)\n";
    out << "  until on disk:                                  "
        << QString::number(median(onDisk), 'f', 2) << " ms\n";
    return 0;
}
