#include "storage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

namespace {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove");
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run history(const QStringList &extra = {}) {
    QProcess cli;
    cli.start(QStringLiteral(CLI_PATH), QStringList{QStringLiteral("history")} + extra);
    Run run;
    if (!cli.waitForFinished(30000) || cli.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = cli.exitCode();
    run.out = cli.readAllStandardOutput();
    run.err = cli.readAllStandardError();
    return run;
}

// 9,000 good rows, then one whose version code is text, then 999 good ones again.
QByteArray longHistoryWithABadRow() {
    QByteArray text = "[";
    for (int n = 0; n < 10000; ++n) {
        if (n > 0)
            text += ",\n";
        text += "{\"id\":\"" +
                QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                "\",\"packageName\":\"com.example.app\",\"filePath\":\"/b/app.aab\","
                "\"track\":\"internal\",\"status\":\"sent\",\"date\":\"2024-05-03T09:41:07Z\","
                "\"versionCode\":" +
                (n == 9000 ? QByteArray("\"42\"") : QByteArray::number(n)) + "}";
    }
    return text + "]";
}

void writeItems(const QByteArray &bytes) {
    QDir().mkpath(folder());
    QFile file(folder() + QStringLiteral("/items.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestHistoryCommand : public QObject {
    Q_OBJECT

private slots:
    void init() { QDir(folder()).removeRecursively(); }

    void printsTheRepairedListInOrder() {
        const QByteArray file = R"([
            {"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","packageName":"com.a","filePath":"/b/a.aab",
             "track":"qa","status":"uploading","date":"2024-05-03T11:41:07+02:00","versionCode":7,
             "appName":null,"colour":"blue"},
            {"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","packageName":"com.b","filePath":"\/b\/b.aab",
             "track":"internal","status":"sent","date":"2024-05-03T09:41:08Z"}
        ])";
        writeItems(file);
        const Run run = history();
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.last(), QByteArray());

        QJsonParseError error;
        const QJsonObject first = QJsonDocument::fromJson(lines[0], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(first.value(u"id"_qs).toString(), u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_qs);
        QCOMPARE(first.value(u"status"_qs).toString(), u"failed"_qs);
        QCOMPARE(first.value(u"detail"_qs).toString(), u"Envoi interrompu"_qs);
        QCOMPARE(first.value(u"date"_qs).toString(), u"2024-05-03T09:41:07Z"_qs);
        QCOMPARE(first.value(u"track"_qs).toString(), u"qa"_qs);
        QCOMPARE(first.value(u"versionCode"_qs).toInteger(), 7);
        QVERIFY(!first.contains(u"appName"_qs));
        // A key of a later version is printed as the history keeps it.
        QCOMPARE(first.value(u"colour"_qs).toString(), u"blue"_qs);
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value(u"packageName"_qs).toString(),
                 u"com.b"_qs);
        QCOMPARE(lines[0], QJsonDocument(first).toJson(QJsonDocument::Compact));

        // The repair is shown, not written.
        QFile onDisk(folder() + QStringLiteral("/items.json"));
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        QCOMPARE(onDisk.readAll(), file);
    }

    void emptyHistoriesPrintNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("present");
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("empty list") << QByteArray("[]") << true;
        QTest::newRow("unreadable") << QByteArray("[{\"id\":") << true;
        // Long enough to be read in pieces: one bad row far down spoils every line, as at
        // start-up, even though the rows before it were read (and could have been printed).
        QTest::newRow("one bad row of many") << longHistoryWithABadRow() << true;
    }

    void emptyHistoriesPrintNothing() {
        QFETCH(QByteArray, file);
        QFETCH(bool, present);
        if (present)
            writeItems(file);
        const Run run = history();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, QByteArray());
        // Looking at the history leaves the folder as it was: no copy aside, no new folder.
        const QStringList expected = present ? QStringList{u"items.json"_qs} : QStringList{};
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), expected);
        QCOMPARE(QFileInfo::exists(folder()), present);
    }

    void extraArgumentsAreAUsageError() {
        const Run run = history({u"--all"_qs});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(run.out, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"
