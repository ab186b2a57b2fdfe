// Saves two different large histories in turn, forever, printing one line once the first save
// is done. Its rows are numbered so that a reader can tell a whole list from a cut one.
//
// With --start-and-save, does what the application does at start-up and at its first change
// instead: loads the history, then saves one new row, printing the load's warning and the
// save's outcome on a line each. The storage test runs it under another user's identity where
// file permissions would not bind the test itself.
#include "storage.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <cstdio>

namespace {

QList<BuildItem> history(int rows, const QString &tag) {
    QList<BuildItem> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        BuildItem item;
        item.id = QUuid::createUuid();
        item.packageName = QStringLiteral("com.example.app%1").arg(i);
        item.appName = tag + QString(40, QLatin1Char('x'));
        item.versionCode = i;
        item.versionName = QStringLiteral("1.%1").arg(i);
        item.filePath = QStringLiteral("/home/ana/builds/%1/app-release.aab").arg(i);
        item.track = QStringLiteral("production");
        item.status = BuildItem::Status::sent;
        item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc()).addSecs(i);
        item.detail = tag;
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--start-and-save") {
        const Storage::LoadResult loaded = Storage::load();
        QList<BuildItem> items = history(1, QStringLiteral("new"));
        items += loaded.items;
        const std::optional<QString> refusal = Storage::save(items);
        std::printf("warning: %s\nsave: %s\n", qPrintable(loaded.warning),
                    refusal ? qPrintable(*refusal) : "ok");
        return 0;
    }
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 4000;
    const QList<BuildItem> first = history(rows, QStringLiteral("first"));
    const QList<BuildItem> second = history(rows + 1, QStringLiteral("second"));
    Storage::save(first);
    std::printf("saving\n");
    std::fflush(stdout);
    for (;;) {
        Storage::save(second);
        Storage::save(first);
    }
}
