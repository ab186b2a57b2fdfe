// The package filter's entries, kept up to date from the build list's changes: after any run of
// insertions, removals, replacements and resets they are the list's distinct package names in
// code-point order, and the model announces each change as a proper item model.
#include "buildlistmodel.h"
#include "packagelistmodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

BuildItem row(const QString &package) {
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = package;
    item.track = QStringLiteral("internal");
    item.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
    return item;
}

// What the entries must be, worked out the slow, obvious way.
QStringList expectedNames(const QList<BuildItem> &items) {
    QStringList names;
    for (const BuildItem &item : items)
        names.append(item.packageName);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

class TestPackageListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Against converting to UCS-4: the surrogates (above U+FFFF) sort after U+E000–U+FFFF,
    // unlike in UTF-16 order.
    void codePointOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QString astral = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("ascii") << QStringLiteral("com.a") << QStringLiteral("com.b");
        QTest::newRow("case") << QStringLiteral("Com.z") << QStringLiteral("com.a");
        QTest::newRow("prefix") << QStringLiteral("com.a") << QStringLiteral("com.a.b");
        QTest::newRow("astral vs private use") << astral << QString(QChar(0xE000));
        QTest::newRow("astral vs U+FFFD") << QStringLiteral("a") + astral
                                          << QStringLiteral("a") + QChar(0xFFFD);
        QTest::newRow("astral vs U+D7FF") << astral << QString(QChar(0xD7FF));
        QTest::newRow("equal") << QStringLiteral("x") << QStringLiteral("x");
    }

    void codePointOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(PackageListModel::codePointLess(a, b), a.toUcs4() < b.toUcs4());
        QCOMPARE(PackageListModel::codePointLess(b, a), b.toUcs4() < a.toUcs4());
    }

    // A long random run of the changes the window makes, checked after each step.
    void followsEveryChange() {
        BuildListModel list;
        PackageListModel packages(&list);
        QAbstractItemModelTester tester(&packages,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(23);
        const QStringList pool = {QStringLiteral("com.b"), QStringLiteral("com.a"),
                                  QStringLiteral("Com.z"), QStringLiteral("com.a.b"),
                                  QString::fromUcs4(U"\U0001F600"), QString(QChar(0xE000)),
                                  QStringLiteral("org.c"), QStringLiteral("")};
        auto pick = [&] { return pool.at(random.bounded(int(pool.size()))); };
        for (int step = 0; step < 1500; ++step) {
            const int count = list.rowCount();
            switch (random.bounded(6)) {
            case 0:
            case 1:
                list.insertAt(random.bounded(count + 1), row(pick()));
                break;
            case 2:
                if (count > 0)
                    list.removeAt(random.bounded(count));
                break;
            case 3:
                if (count > 0) {
                    const int at = random.bounded(count);
                    BuildItem changed = list.items().at(at);
                    changed.packageName = pick();
                    list.replace(at, changed);
                }
                break;
            case 4: {
                // Many rows at once, as the history read at start-up.
                QList<BuildItem> more;
                for (int k = random.bounded(200); k > 0; --k)
                    more.append(row(pick()));
                list.appendItems(more);
                break;
            }
            case 5:
                if (random.bounded(20) == 0)
                    list.setItems({row(pick())});
                break;
            }
            const QStringList expected = expectedNames(list.items());
            QCOMPARE(packages.names(), expected);
            QCOMPARE(packages.rowCount(), expected.size() + 1);
            QCOMPARE(packages.packageCount(), expected.size());
            for (int k = 0; k < expected.size(); ++k) {
                QCOMPARE(packages.index(k + 1).data(PackageListModel::TextRole).toString(),
                         expected.at(k));
                QCOMPARE(packages.indexOf(expected.at(k)), k + 1);
                QCOMPARE(packages.valueAt(k + 1).toString(), expected.at(k));
            }
        }
    }

    void entriesAndLookUps() {
        BuildListModel list;
        list.setItems({row(QStringLiteral("com.b")), row(QStringLiteral("com.a")),
                       row(QStringLiteral("com.b"))});
        PackageListModel packages(&list);
        QCOMPARE(packages.index(0).data(PackageListModel::TextRole).toString(),
                 QStringLiteral("Toutes les apps"));
        QVERIFY(packages.index(0).data(PackageListModel::ValueRole).isNull());
        QCOMPARE(packages.index(2).data(PackageListModel::ValueRole).toString(),
                 QStringLiteral("com.b"));
        QCOMPARE(packages.indexOf(QStringLiteral("com.c")), -1);
        QCOMPARE(packages.indexOf(QStringLiteral("com.a")), 1);
        QVERIFY(packages.valueAt(0).isNull());
        QVERIFY(packages.valueAt(3).isNull());

        // Removing one of two rows of a package keeps it; removing the last takes it away.
        QSignalSpy changes(&packages, &PackageListModel::namesChanged);
        list.removeAt(0);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(packages.names(), (QStringList{QStringLiteral("com.a"), QStringLiteral("com.b")}));
        list.removeAt(1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(packages.names(), QStringList{QStringLiteral("com.a")});
    }

    // The widest entry in a font: the widest name, the "all" entry included, no wider than the
    // limit; measured again when a wider name comes or the widest goes.
    void widestEntry() {
        BuildListModel list;
        PackageListModel packages(&list);
        const QFont font;
        const QFontMetricsF metrics(font);
        const qreal all = metrics.horizontalAdvance(QStringLiteral("Toutes les apps"));
        QCOMPARE(packages.widestText(font, 10000), all);
        const QString wide = QStringLiteral("com.example.a.rather.long.package.name");
        list.insertAtFront(row(QStringLiteral("a")));
        list.insertAtFront(row(wide));
        QCOMPARE(packages.widestText(font, 10000), metrics.horizontalAdvance(wide));
        QCOMPARE(packages.widestText(font, 50), 50.0);
        QCOMPARE(packages.widestText(font, 10000), metrics.horizontalAdvance(wide));
        list.removeAt(list.indexOf(list.items().at(0).id));
        QCOMPARE(packages.widestText(font, 10000), all);
    }
};

QTEST_MAIN(TestPackageListModel)
#include "tst_packagelistmodel.moc"
