#include "historywriter.h"
#include "storage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

namespace {

BuildItem row(int n) {
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = QStringLiteral("com.example.app%1").arg(n);
    item.filePath = QStringLiteral("/b/app%1.aab").arg(n);
    item.track = QStringLiteral("internal");
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc());
    return item;
}

QList<BuildItem> rows(int count) {
    QList<BuildItem> list;
    for (int n = 0; n < count; ++n)
        list.append(row(n));
    return list;
}

QByteArray onDisk() {
    QFile file(Storage::fileURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TstHistoryWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(Storage::fileURL()); }

    // Lists handed over quickly, one after the other: the file ends as the last one, whole.
    void lastListWins() {
        HistoryWriter writer;
        QSignalSpy idle(&writer, &HistoryWriter::idle);
        QList<BuildItem> last;
        for (int count = 1; count <= 40; ++count) {
            last = rows(count * 50);
            writer.save(last);
        }
        QVERIFY(writer.isBusy());
        QVERIFY(idle.wait(10000));
        QVERIFY(!writer.isBusy());
        QCOMPARE(Storage::read(), last);
    }

    // The writer is gone right after a change: the change is on disk all the same.
    void destructionKeepsTheLastList() {
        const QList<BuildItem> list = rows(300);
        {
            HistoryWriter writer;
            writer.save(rows(1));
            writer.save(list);
        }
        QCOMPARE(Storage::read(), list);
    }

    // A list that cannot be written is refused with the storage's text, on the owner's thread,
    // and the file keeps the list before it.
    void refusalIsReported() {
        HistoryWriter writer;
        QSignalSpy refused(&writer, &HistoryWriter::refused);
        QSignalSpy idle(&writer, &HistoryWriter::idle);
        writer.save(rows(2));
        QVERIFY(idle.wait(10000));
        const QByteArray before = onDisk();

        QList<BuildItem> bad = rows(3);
        bad[1].date = QDateTime();
        writer.save(bad);
        QVERIFY(refused.wait(10000));
        QCOMPARE(refused.takeFirst().at(0).toString(),
                 QStringLiteral("Historique non enregistré (ligne sans date valide)"));
        QTRY_VERIFY(!writer.isBusy());
        QCOMPARE(onDisk(), before);
    }
};

QTEST_GUILESS_MAIN(TstHistoryWriter)
#include "tst_historywriter.moc"
