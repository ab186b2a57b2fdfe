// The rule every writer of the history follows: its own changes laid on the file as it is now.
// Rows are known by id; the state laid on last wins; a removed row stays removed; a new row
// goes where its program shows it; a cut-off send is marked only if it is still being sent.
#include "historychanges.h"

#include <QTest>
#include <QTimeZone>

namespace {

BuildItem row(const char *name, BuildItem::Status status = BuildItem::Status::ready) {
    BuildItem item;
    // The same name, the same id: a table can speak of "b" in the file and in a change.
    item.id = QUuid::createUuidV5(QUuid(), QByteArray(name));
    item.packageName = QString::fromLatin1(name);
    item.filePath = QStringLiteral("/b/%1.aab").arg(item.packageName);
    item.track = QStringLiteral("internal");
    item.status = status;
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc());
    return item;
}

BuildItem edited(const char *name, const char *detail) {
    BuildItem item = row(name);
    item.detail = QString::fromLatin1(detail);
    return item;
}

QList<BuildItem> rows(const QList<const char *> &names) {
    QList<BuildItem> list;
    for (const char *name : names)
        list.append(row(name));
    return list;
}

QStringList namesOf(const QList<BuildItem> &list) {
    QStringList names;
    for (const BuildItem &item : list)
        names.append(item.packageName + (item.detail ? u'=' + *item.detail : QString()));
    return names;
}

} // namespace

Q_DECLARE_METATYPE(HistoryChanges)

class TestHistoryChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appliedTo_data() {
        QTest::addColumn<QList<BuildItem>>("file");
        QTest::addColumn<HistoryChanges>("changes");
        QTest::addColumn<QStringList>("expected");

        HistoryChanges c;
        c.put(row("n"));
        QTest::newRow("a new row goes on top") << rows({"a", "b"}) << c
                                               << QStringList{"n", "a", "b"};
        c = {};
        c.put(edited("b", "x"));
        QTest::newRow("a row put replaces its id where it stands")
            << rows({"a", "b", "c"}) << c << QStringList{"a", "b=x", "c"};
        c = {};
        c.put(row("n"), row("b").id);
        c.put(row("m"), row("n").id);
        QTest::newRow("new rows follow the row above them")
            << rows({"a", "b", "c"}) << c << QStringList{"a", "b", "n", "m", "c"};
        c = {};
        c.put(row("n"));
        c.put(row("m"));
        QTest::newRow("rows put on top in turn: the last on top")
            << rows({"a"}) << c << QStringList{"m", "n", "a"};
        c = {};
        c.put(row("n"), row("gone").id);
        QTest::newRow("a row that followed one no longer there goes on top")
            << rows({"a"}) << c << QStringList{"n", "a"};
        c = {};
        c.remove(row("b").id);
        c.put(row("n"), row("b").id);
        QTest::newRow("a row that followed a removed row takes its place")
            << rows({"a", "b", "c"}) << c << QStringList{"a", "n", "c"};
        c = {};
        c.update(edited("b", "x"));
        c.update(edited("gone", "x"));
        QTest::newRow("an update never brings a row back")
            << rows({"a", "b"}) << c << QStringList{"a", "b=x"};
        c = {};
        c.remove(row("a").id);
        c.remove(row("gone").id);
        QTest::newRow("removed rows go, absent ones change nothing")
            << rows({"a", "b"}) << c << QStringList{"b"};
        c = {};
        c.put(edited("a", "first"));
        c.remove(row("a").id);
        QTest::newRow("a row put then removed stays removed") << rows({"a", "b"}) << c
                                                              << QStringList{"b"};
        c = {};
        c.remove(row("a").id);
        c.put(edited("a", "again"));
        QTest::newRow("a row removed then put is back, as put")
            << rows({"a", "b"}) << c << QStringList{"a=again", "b"};
        c = {};
        c.put(edited("n", "first"));
        c.update(edited("n", "last"));
        QTest::newRow("the state laid on last wins") << rows({"a"}) << c
                                                     << QStringList{"n=last", "a"};
        c = {};
        c.put(row("n"));
        QTest::newRow("rows of the same id in the file are made one")
            << (rows({"a", "a", "b"})) << c << QStringList{"n", "a", "b"};
    }

    void appliedTo() {
        QFETCH(QList<BuildItem>, file);
        QFETCH(HistoryChanges, changes);
        QFETCH(QStringList, expected);
        QCOMPARE(namesOf(changes.appliedTo(file)), expected);
    }

    // Changes handed over one after another and laid on together give what laying them on in
    // turn gives.
    void addingIsLayingOnInTurn() {
        const QList<BuildItem> file = rows({"a", "b", "c"});
        HistoryChanges first;
        first.put(row("n"), row("a").id);
        first.remove(row("c").id);
        first.put(edited("b", "1"));
        HistoryChanges second;
        second.update(edited("b", "2"));
        second.remove(row("n").id);
        second.put(edited("c", "back"));
        second.put(row("m"));
        HistoryChanges together = first;
        together.add(second);
        QCOMPARE(together.appliedTo(file), second.appliedTo(first.appliedTo(file)));
        QCOMPARE(namesOf(together.appliedTo(file)), (QStringList{"m", "c=back", "a", "b=2"}));
    }

    // A send cut off is marked only where the file still has it being sent: a send that ended
    // meanwhile keeps its end.
    void interruptedOnlyWhileStillSending() {
        HistoryChanges c;
        c.interrupt(row("cut").id);
        c.interrupt(row("ended").id);
        const QList<BuildItem> file{row("cut", BuildItem::Status::uploading),
                                    row("ended", BuildItem::Status::sent)};
        const QList<BuildItem> merged = c.appliedTo(file);
        BuildItem cut = file.at(0);
        cut.markInterrupted();
        QCOMPARE(merged, (QList<BuildItem>{cut, file.at(1)}));
    }

    // What others wrote between two readings, told from the first one's digests: rows new or
    // changed, as puts at their place, and rows gone; laid on the first reading, it gives the
    // second.
    void betweenTwoReadings() {
        const QList<BuildItem> before = rows({"a", "b", "c"});
        const QList<BuildItem> after{row("n"), row("a"), edited("b", "x"), row("m")};
        HistoryChanges::Digests known = HistoryChanges::digestsOf(before);
        const HistoryChanges others = HistoryChanges::since(known, after);
        QCOMPARE(namesOf(others.rows()), (QStringList{"n", "b=x", "m"}));
        QCOMPARE(others.removed(), QSet<QUuid>{row("c").id});
        QCOMPARE(others.appliedTo(before), after);
        // Brought up to the second reading: read again unchanged, nothing is new.
        QCOMPARE(known, HistoryChanges::digestsOf(after));
        QVERIFY(HistoryChanges::since(known, after).isEmpty());
        // Any key of a row tells, one this version does not know included.
        BuildItem other = row("a");
        other.otherKeys.insert(QStringLiteral("later"), 1);
        QCOMPARE(namesOf(HistoryChanges::since(known, {row("n"), other, edited("b", "x"), row("m")})
                             .rows()),
                 QStringList{"a"});
    }
};

QTEST_GUILESS_MAIN(TestHistoryChanges)
#include "tst_historychanges.moc"
