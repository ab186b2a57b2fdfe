#include "historywriter.h"
#include "historychanges.h"
#include "storage.h"
#include "savecounter.h"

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
    QFile file(Storage::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

HistoryChanges putting(const QList<BuildItem> &list) {
    HistoryChanges changes;
    // Put in turn, each below the one before: the file shows them in this order.
    QUuid above;
    for (const BuildItem &item : list) {
        changes.put(item, above);
        above = item.id;
    }
    return changes;
}

} // namespace

class TstHistoryWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(Storage::filePath()); }

    // Changes handed over quickly, one after the other, some while a write is under way: the
    // file ends with every one of them, in the order given.
    void everyChangeLands() {
        HistoryWriter writer;
        writer.start({});
        QSignalSpy idle(&writer, &HistoryWriter::idle);
        QList<BuildItem> all;
        for (int count = 1; count <= 40; ++count) {
            QList<BuildItem> batch = rows(50);
            writer.save(putting(batch));
            // Each batch goes on top of the ones before.
            all = batch + all;
        }
        BuildItem changed = all.at(70);
        changed.detail = QStringLiteral("changed");
        HistoryChanges change;
        change.put(changed);
        change.remove(all.at(3).id);
        writer.save(change);
        all[70] = changed;
        all.removeAt(3);
        QVERIFY(writer.isBusy());
        QVERIFY(idle.wait(10000));
        QVERIFY(!writer.isBusy());
        QCOMPARE(Storage::read(), all);
    }

    // Nothing is written before the history was read (start()): a change would be laid on a
    // file the window has not seen.
    // Changes handed over while the writer is held (a burst of files) are written once, when it
    // is let go; without the hold each would be a write of its own, spaced as they are.
    void heldChangesAreWrittenOnce() {
        HistoryWriter writer;
        writer.start({});
        QVERIFY(!Storage::save(rows(3)));
        SaveCounter saves(Storage::folderPath());
        QVERIFY(saves.isWatching());
        writer.hold(true);
        QList<BuildItem> all = Storage::read();
        for (int burst = 0; burst < 4; ++burst) {
            const QList<BuildItem> batch = {row(100 + burst)};
            writer.save(putting(batch));
            all = batch + all;
            QTest::qWait(50);
        }
        QCOMPARE(saves.count(), 0);
        QVERIFY(writer.isBusy());
        writer.hold(false);
        QVERIFY(writer.waitUntilIdle(std::chrono::seconds(10)));
        QCOMPARE(saves.count(), 1);
        QCOMPARE(Storage::read(), all);
    }

    void nothingWrittenBeforeStart() {
        HistoryWriter writer;
        writer.save(putting(rows(1)));
        QVERIFY(!writer.waitUntilIdle(std::chrono::milliseconds(300)));
        QVERIFY(!QFile::exists(Storage::filePath()));
        writer.start({});
        QVERIFY(writer.waitUntilIdle(std::chrono::seconds(10)));
        QCOMPARE(Storage::read().size(), 1);
    }

    // The writer is gone right after a change: the change is on disk all the same.
    void destructionKeepsTheLastChange() {
        const QList<BuildItem> list = rows(300);
        {
            HistoryWriter writer;
            writer.start({});
            writer.save(putting(rows(1)));
            writer.save(putting(list));
        }
        QCOMPARE(Storage::read().mid(0, 300), list);
        QCOMPARE(Storage::read().size(), 301);
    }

    // What another program wrote between two writes of the window is told, less what the
    // window itself changed, and stays in the file.
    void othersChangesAreTold() {
        const QList<BuildItem> start = rows(3);
        QVERIFY(!Storage::save(start));
        HistoryWriter writer;
        QSignalSpy others(&writer, &HistoryWriter::othersWrote);
        writer.start(start);

        // Another writer: a new row on top, a change of the window's second row.
        BuildItem theirs = row(10);
        BuildItem edited = start.at(1);
        edited.detail = QStringLiteral("theirs");
        HistoryChanges outside;
        outside.put(theirs);
        outside.put(edited);
        QVERIFY(!Storage::apply(outside));

        BuildItem mine = start.at(2);
        mine.detail = QStringLiteral("mine");
        HistoryChanges change;
        change.put(mine);
        const quint64 number = writer.save(change);
        QVERIFY(others.wait(10000));
        const auto told = others.takeFirst();
        const HistoryChanges changes = told.at(0).value<HistoryChanges>();
        QCOMPARE(told.at(1).value<quint64>(), number);
        QCOMPARE(changes.rows(), (QList<BuildItem>{theirs, edited}));
        QVERIFY(changes.removed().isEmpty());
        QCOMPARE(Storage::read(), (QList<BuildItem>{theirs, start.at(0), edited, mine}));
    }

    // A refresh reads what others wrote without writing; a file this writer has seen already
    // (its own write) is not read again, and a removed history is not news of rows removed.
    void refreshTellsOnlyNews() {
        const QList<BuildItem> start = rows(2);
        QVERIFY(!Storage::save(start));
        HistoryWriter writer;
        QSignalSpy others(&writer, &HistoryWriter::othersWrote);
        QSignalSpy lost(&writer, &HistoryWriter::historyLost);
        writer.start(start);
        writer.refresh();
        QTest::qWait(300);
        QCOMPARE(others.size(), 0);

        const BuildItem theirs = row(7);
        HistoryChanges outside;
        outside.put(theirs);
        QVERIFY(!Storage::apply(outside));
        const QByteArray before = onDisk();
        writer.refresh();
        QVERIFY(others.wait(10000));
        QCOMPARE(others.takeFirst().at(0).value<HistoryChanges>().rows(), QList<BuildItem>{theirs});
        QCOMPARE(onDisk(), before);
        writer.refresh();
        QTest::qWait(300);
        QCOMPARE(others.size(), 0);

        QVERIFY(QFile::remove(Storage::filePath()));
        writer.refresh();
        QVERIFY(lost.wait(10000));
        QCOMPARE(others.size(), 0);
        writer.restore(QList<BuildItem>{theirs} + start);
        QVERIFY(writer.waitUntilIdle(std::chrono::seconds(10)));
        QCOMPARE(Storage::read(), QList<BuildItem>{theirs} + start);
    }

    // A write that cannot be done is refused with the storage's text, on the owner's thread;
    // the file keeps what it held, and the refused change goes with the next write.
    void refusalIsReportedAndTriedAgain() {
        HistoryWriter writer;
        writer.start({});
        QSignalSpy refused(&writer, &HistoryWriter::refused);
        const QList<BuildItem> first = rows(2);
        writer.save(putting(first));
        QVERIFY(writer.waitUntilIdle(std::chrono::seconds(10)));
        const QByteArray before = onDisk();

        // items.json.lock cannot be made or opened: a folder of that name stands there.
        const QString lock = Storage::folderPath() + QStringLiteral("/items.json.lock");
        QVERIFY(QFile::remove(lock));
        QVERIFY(QDir().mkdir(lock));
        const BuildItem refusedRow = row(5);
        HistoryChanges change;
        change.put(refusedRow);
        writer.save(change);
        QVERIFY(refused.wait(10000));
        QVERIFY2(refused.takeFirst().at(0).toString().startsWith(
                     QStringLiteral("Historique non enregistré (")),
                 "refusal");
        QTRY_VERIFY(!writer.isBusy());
        QCOMPARE(onDisk(), before);

        QVERIFY(QDir().rmdir(lock));
        const BuildItem next = row(6);
        HistoryChanges later;
        later.put(next);
        writer.save(later);
        QVERIFY(writer.waitUntilIdle(std::chrono::seconds(10)));
        QCOMPARE(Storage::read(), (QList<BuildItem>{next, refusedRow} + first));
    }
};

QTEST_GUILESS_MAIN(TstHistoryWriter)
#include "tst_historywriter.moc"
