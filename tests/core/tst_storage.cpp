#include "storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <limits>

Q_DECLARE_METATYPE(BuildItem)

char *toString(const BuildItem &item) {
    return qstrdup(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact).constData());
}

namespace {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove");
}

QString itemsPath() {
    return folder() + QStringLiteral("/items.json");
}

QStringList copiesAside() {
    return QDir(folder()).entryList({QStringLiteral("items.json.unreadable-*")}, QDir::Files);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QDateTime at(int hour, int minute, int second) {
    return QDateTime(QDate(2024, 5, 3), QTime(hour, minute, second), QTimeZone::utc());
}

BuildItem item(const char *package, BuildItem::Status status = BuildItem::Status::ready) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = QString::fromLatin1(package);
    row.filePath = QStringLiteral("/b/%1.aab").arg(row.packageName);
    row.track = QStringLiteral("internal");
    row.status = status;
    row.date = at(9, 41, 7);
    return row;
}

// A good row in the file's own form, with one key set to the given JSON text.
QByteArray goodRow(const char *key = nullptr, const char *value = nullptr) {
    QJsonObject object = item("com.example.good").toJson();
    if (key) {
        if (!value)
            object.remove(QLatin1String(key));
        else
            object.insert(QLatin1String(key),
                          QJsonDocument::fromJson(QByteArray("[") + value + "]").array().at(0));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray listOf(const QList<QByteArray> &rows) {
    return "[\n" + rows.join(",\n") + "\n]\n";
}

// Makes the folder refuse new entries. Permission bits do not bind the superuser, so under it
// the folder is marked immutable instead.
bool lockFolder() {
    if (::geteuid() != 0)
        return QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder()}) == 0;
}

void unlockFolder() {
    if (!QFileInfo::exists(folder()))
        return;
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder()});
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestStorage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        unlockFolder();
        QDir(folder()).removeRecursively();
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void firstLaunch() {
        QVERIFY(Storage::loadAtStartup().isEmpty());
        QVERIFY(QFileInfo(folder()).isDir());
        QVERIFY(!QFileInfo::exists(itemsPath()));
        QVERIFY(copiesAside().isEmpty());
        QCOMPARE(Storage::fileURL(), itemsPath());
    }

    void roundTrip() {
        BuildItem full = item("com.example.full", BuildItem::Status::failed);
        full.appName = QStringLiteral("Appli « été » / 2");
        full.versionCode = 57;
        full.versionName = QStringLiteral("1.4.2");
        full.filePath = QStringLiteral("/home/ana/my builds/app [1] $x.aab");
        full.track = QStringLiteral("beta");
        full.detail = QStringLiteral("Réponse HTTP 500");
        BuildItem bare = item("com.example.bare", BuildItem::Status::sent);
        BuildItem highest = item("com.example.max");
        highest.versionCode = std::numeric_limits<qint64>::max();
        BuildItem lowest = item("com.example.min");
        lowest.versionCode = std::numeric_limits<qint64>::min();
        BuildItem otherTrack = item("com.example.qa");
        otherTrack.track = QStringLiteral("qa");
        BuildItem fraction = item("com.example.ms");
        fraction.date = at(23, 59, 59).addMSecs(999);
        const QList<BuildItem> list = {full, bare, highest, lowest, otherTrack, fraction};

        Storage::save(list);
        const QByteArray text = readAll(itemsPath());
        QVERIFY(text.contains("\n    {\n        \"")); // pretty-printed, one key per line
        QVERIFY(text.contains(full.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));

        QList<BuildItem> expected = list;
        expected.last().date = at(23, 59, 59);
        const QList<BuildItem> back = Storage::loadAtStartup();
        QCOMPARE(back.size(), expected.size());
        for (int i = 0; i < back.size(); ++i)
            QCOMPARE(back[i], expected[i]);
        QVERIFY(copiesAside().isEmpty());
    }

    void repairsInterruptedSends() {
        BuildItem cut = item("com.example.cut", BuildItem::Status::uploading);
        cut.date = at(8, 0, 1);
        cut.detail = QStringLiteral("an older failure");
        cut.versionCode = 9;
        cut.track = QStringLiteral("production");
        const BuildItem sent = item("com.example.sent", BuildItem::Status::sent);
        const BuildItem ready = item("com.example.ready");
        Storage::save({sent, cut, ready});
        const QByteArray before = readAll(itemsPath());

        const QList<BuildItem> loaded = Storage::loadAtStartup();
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded[0], sent);
        QCOMPARE(loaded[2], ready);
        BuildItem repaired = cut;
        repaired.status = BuildItem::Status::failed;
        repaired.detail = QStringLiteral("Envoi interrompu");
        QCOMPARE(loaded[1], repaired);
        // The repair reaches the disk only with the next save.
        QCOMPARE(readAll(itemsPath()), before);
        QCOMPARE(Storage::read(), loaded);
    }

    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = goodRow();
        QTest::newRow("malformed JSON") << QByteArray("[{\"id\": ");
        QTest::newRow("cut short") << listOf({good, good}).left(120);
        QTest::newRow("top level object") << good;
        QTest::newRow("top level string") << QByteArray("\"[]\"");
        QTest::newRow("top level null") << QByteArray("null");
        QTest::newRow("bad status among good rows")
            << listOf({good, goodRow("status", "\"Sent\""), good});
        QTest::newRow("missing required key") << listOf({good, goodRow("track", nullptr)});
        QTest::newRow("wrong type") << listOf({goodRow("versionCode", "\"57\""), good});
        QTest::newRow("invalid UUID") << listOf({goodRow("id", "\"not-a-uuid\"")});
        QTest::newRow("date with fraction")
            << listOf({good, goodRow("date", "\"2024-05-03T09:41:07.5Z\"")});
        QTest::newRow("row not an object") << listOf({good, "42"});
        QTest::newRow("not UTF-8 text") << QByteArray("[\xff\xfe]");
    }

    void unreadableFiles() {
        QFETCH(QByteArray, bytes);
        writeFile(itemsPath(), bytes);

        QVERIFY(Storage::read().isEmpty());
        QVERIFY(copiesAside().isEmpty());

        QVERIFY(Storage::loadAtStartup().isEmpty());
        QCOMPARE(readAll(itemsPath()), bytes);
        QStringList copies = copiesAside();
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^items\.json\.unreadable-\d{8}T\d{6}Z$)"))
                     .match(copies.first())
                     .hasMatch(),
                 qPrintable(copies.first()));
        QCOMPARE(readAll(folder() + QLatin1Char('/') + copies.first()), bytes);

        // Starting again over the same bad file keeps the one copy.
        QVERIFY(Storage::loadAtStartup().isEmpty());
        QCOMPARE(copiesAside(), copies);

        // The copy survives the save that replaces the bad file.
        Storage::save({item("com.example.new")});
        QCOMPARE(Storage::loadAtStartup().size(), 1);
        QCOMPARE(copiesAside(), copies);
        QCOMPARE(readAll(folder() + QLatin1Char('/') + copies.first()), bytes);
    }

    void secondBadFileGetsItsOwnCopy() {
        writeFile(itemsPath(), "not json");
        QVERIFY(Storage::loadAtStartup().isEmpty());
        writeFile(itemsPath(), "still not json");
        QVERIFY(Storage::loadAtStartup().isEmpty());
        QStringList copies = copiesAside();
        QCOMPARE(copies.size(), 2);
        QList<QByteArray> contents;
        for (const QString &copy : copies)
            contents.append(readAll(folder() + QLatin1Char('/') + copy));
        std::sort(contents.begin(), contents.end());
        QCOMPARE(contents, QList<QByteArray>({"not json", "still not json"}));
    }

    void emptyListIsAnEmptyArray() {
        Storage::save({item("com.example.last")});
        Storage::save({});
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(readAll(itemsPath()), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        QVERIFY(document.array().isEmpty());
        QVERIFY(Storage::loadAtStartup().isEmpty());
        QVERIFY(copiesAside().isEmpty());
    }

    void readOnlyFolderKeepsTheOldFile() {
        Storage::save({item("com.example.old")});
        const QByteArray before = readAll(itemsPath());
        if (!lockFolder())
            QSKIP("the folder cannot be made read-only here");
        // Checks that the lock holds before trusting what follows.
        QVERIFY(!QFile(folder() + u"/probe"_qs).open(QIODevice::WriteOnly));

        Storage::save({item("com.example.new"), item("com.example.newer")});

        unlockFolder();
        QCOMPARE(readAll(itemsPath()), before);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{u"items.json"_qs});
    }

    void cleanupTestCase() { unlockFolder(); }

    void readDoesNotCreateTheFolder() {
        QVERIFY(Storage::read().isEmpty());
        QVERIFY(!QFileInfo::exists(folder()));
    }

    // Kills a program that saves a large history in a loop, at random moments: whatever the
    // moment, the file must hold one whole list.
    void killedWhileSaving() {
        const int rows = 3000;
        auto *random = QRandomGenerator::global();
        for (int round = 0; round < 30; ++round) {
            QProcess writer;
            writer.setProgram(QStringLiteral(STORAGEWRITER_PATH));
            writer.setArguments({QString::number(rows)});
            writer.start();
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(30000));
            QTest::qSleep(random->bounded(1, 120));
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(readAll(itemsPath()), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonArray array = document.array();
            QVERIFY2(array.size() == rows || array.size() == rows + 1,
                     qPrintable(QString::number(array.size())));
            const QString tag = array.size() == rows ? u"first"_qs : u"second"_qs;
            for (const QJsonValue &value : array) {
                const auto row = BuildItem::fromJson(value);
                QVERIFY(row);
                QCOMPARE(row->detail, std::optional<QString>(tag));
            }
        }
        // Nothing else is left behind, except that a kill in the instant between the atomic
        // save's link of its finished copy and the rename over items.json can leave that copy
        // under its temporary name, at most one per kill.
        const QRegularExpression temporary(u"^items\\.json\\.[A-Za-z0-9]{6}$"_qs);
        const QStringList entries = QDir(folder()).entryList(QDir::Files);
        QVERIFY(entries.contains(u"items.json"_qs));
        QVERIFY(entries.size() <= 1 + 30);
        for (const QString &entry : entries)
            QVERIFY2(entry == u"items.json"_qs || temporary.match(entry).hasMatch(),
                     qPrintable(entry));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
