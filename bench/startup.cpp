// Start-up over a long history: how long the model takes to be ready (rows read, checked and
// repaired) for 10,000 rows, against the floor of reading and parsing the same file as JSON.
#include "appmodel.h"
#include "history.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int rounds = 5;

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    useBenchEnvironment(home);
    QGuiApplication app(argc, argv);

    Storage::save(benchHistory(rowCount));
    const QString path = Storage::fileURL();
    const qint64 size = QFile(path).size();

    QList<double> parse, load, model;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
        parse.append(timer.nsecsElapsed() / 1e6);
        if (array.size() != rowCount)
            return 1;

        timer.restart();
        const QList<BuildItem> rows = Storage::loadAtStartup();
        load.append(timer.nsecsElapsed() / 1e6);
        if (rows.size() != rowCount)
            return 1;

        timer.restart();
        AppModel appModel(Updater::InstallTarget{std::nullopt, [] {}});
        appModel.start();
        model.append(timer.nsecsElapsed() / 1e6);
        if (appModel.items().size() != rowCount)
            return 1;
    }

    QTextStream out(stdout);
    out << "startup: " << rowCount << " rows, " << size / 1024 << " KiB of history, median of "
        << rounds << " rounds\n";
    out << "  JSON read + parse (floor): " << QString::number(median(parse), 'f', 1) << " ms\n";
    out << "  history read + repair:     " << QString::number(median(load), 'f', 1) << " ms ("
        << QString::number(median(load) / median(parse), 'f', 2) << "x floor)\n";
    out << "  model started (store read not awaited):  " << QString::number(median(model), 'f', 1)
        << " ms (" << QString::number(median(model) / median(parse), 'f', 2) << "x floor)\n";
    return 0;
}
