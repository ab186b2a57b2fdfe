#include "storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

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

bool setAge(const QString &path, qint64 seconds) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

// The application's start-up and first save, run by storagewriter in a process of its own with
// the given data folder. Under the superuser, whom no permission bit stops, it runs as the
// unprivileged user nobody (setpriv), so that a mode-000 history really cannot be read.
struct StartAndSave {
    bool ran = false;
    QString warning;
    QString save;
};

constexpr uid_t nobody = 65534;

StartAndSave startAndSave(const QString &dataHome) {
    StartAndSave outcome;
    QProcess process;
    QStringList arguments{QStringLiteral(STORAGEWRITER_PATH), QStringLiteral("--start-and-save")};
    if (::geteuid() == 0)
        arguments =
            QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs} + arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_qs, dataHome);
    process.setProcessEnvironment(environment);
    process.start(::geteuid() == 0 ? u"/usr/bin/setpriv"_qs : arguments.takeFirst(), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return outcome;
    }
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"warning: "_qs))
            outcome.warning = line.mid(9);
        else if (line.startsWith(u"save: "_qs))
            outcome.save = line.mid(6);
    }
    outcome.ran = true;
    return outcome;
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

    // The new file's name survives a power cut only once its folder is on disk too: after the
    // rename that puts the history in place, the folder is opened and synced. Seen from outside,
    // in the system calls of a program that saves.
    void savedNameIsSyncedAfterTheRename() {
        const QString log = folder() + u"-syscalls.log"_qs;
        QProcess strace;
        strace.start(u"strace"_qs, {u"-f"_qs, u"-qq"_qs, u"-o"_qs, log, u"-e"_qs,
                                    u"trace=openat,rename,renameat,renameat2,linkat,fsync,"
                                    u"fdatasync,close"_qs,
                                    QStringLiteral(STORAGEWRITER_PATH), u"--start-and-save"_qs});
        QVERIFY(strace.waitForFinished(60000));
        QCOMPARE(strace.exitCode(), 0);
        QVERIFY(QFileInfo::exists(itemsPath()));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList calls = QString::fromUtf8(file.readAll()).split(u'\n');
        QFile::remove(log);

        // The last call that gives items.json its content: a rename (or link) onto that name.
        const QString target = u"\""_qs + itemsPath() + u"\""_qs;
        qsizetype renamed = -1;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QString &call = calls.at(i);
            if ((call.contains(u" rename"_qs) || call.contains(u" linkat("_qs)) &&
                call.contains(target) && call.endsWith(u"= 0"_qs))
                renamed = i;
        }
        QVERIFY2(renamed >= 0, "items.json was never renamed into place");
        // Then the folder is opened, and that descriptor synced before it is closed.
        static const QRegularExpression openFolder(
            u"openat\\(AT_FDCWD, \"(.*)\", [^)]*O_DIRECTORY[^)]*\\) = (\\d+)$"_qs);
        bool synced = false;
        for (qsizetype i = renamed + 1; i < calls.size() && !synced; ++i) {
            const QRegularExpressionMatch opened = openFolder.match(calls.at(i));
            if (!opened.hasMatch() || opened.captured(1) != folder())
                continue;
            const QString fd = opened.captured(2);
            for (qsizetype j = i + 1; j < calls.size(); ++j) {
                if (calls.at(j).contains(u" fsync("_qs + fd + u")"_qs) &&
                    calls.at(j).endsWith(u"= 0"_qs)) {
                    synced = true;
                    break;
                }
                if (calls.at(j).contains(u" close("_qs + fd + u")"_qs))
                    break;
            }
        }
        QVERIFY2(synced, "the folder was not synced after the rename");
    }

    // Nothing to read makes nothing: the folder comes with the first write.
    void firstLaunch() {
        QVERIFY(Storage::load().items.isEmpty());
        QVERIFY(!QFileInfo::exists(folder()));
        QCOMPARE(Storage::filePath(), itemsPath());
        QCOMPARE(Storage::save({item("com.example.first")}), std::nullopt);
        QVERIFY(QFileInfo(folder()).isDir());
        QVERIFY(copiesAside().isEmpty());
        QCOMPARE(Storage::load().items.size(), 1);
    }

    void roundTrip() {
        BuildItem full = item("com.example.full", BuildItem::Status::failed);
        full.appName = QStringLiteral("Appli « été » / 2");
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
        BuildItem release = item("com.example.release", BuildItem::Status::failed);
        release.track = QStringLiteral("production");
        release.releaseNotes = QStringLiteral("Ligne 1\nLigne « 2 »");
        release.rolloutPercent = 20;
        release.sendAsDraft = true;
        release.changesNotSentForReview = false;
        release.refusal = Refusal::reviewIsAutomatic;
        release.googleMessage = QStringLiteral("Changes are sent for review automatically.");
        const QList<BuildItem> list = {full, bare, highest, lowest, otherTrack, fraction, release};

        Storage::save(list);
        const QByteArray text = readAll(itemsPath());
        QVERIFY(text.contains("\n    {\n        \"")); // pretty-printed, one key per line
        QVERIFY(text.contains(full.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));

        QList<BuildItem> expected = list;
        expected[5].date = at(23, 59, 59);
        const QList<BuildItem> back = Storage::load().items;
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

        const QList<BuildItem> loaded = Storage::load().items;
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded[0], sent);
        QCOMPARE(loaded[2], ready);
        BuildItem repaired = cut;
        repaired.status = BuildItem::Status::failed;
        repaired.detail = QStringLiteral("Envoi interrompu");
        repaired.refusal = Refusal::interrupted;
        QCOMPARE(loaded[1], repaired);
        // Reading writes nothing: the repair is counted, for the model to save it.
        QCOMPARE(readAll(itemsPath()), before);
        QCOMPARE(Storage::read(), loaded);
        QCOMPARE(Storage::load().repaired, 1);
        Storage::save({sent, ready});
        QCOMPARE(Storage::load().repaired, 0);
    }

    // items.json a symbolic link to nothing: the start says so, and a save is written where the
    // link points, or refused with a text that names the link when it cannot be.
    void danglingLink() {
        QDir().mkpath(folder());
        const QString elsewhere = folder() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + QStringLiteral("/history.json");
        QVERIFY(QFile::link(target, itemsPath()));

        const Storage::LoadResult loaded = Storage::load();
        QVERIFY(loaded.items.isEmpty());
        QVERIFY2(loaded.warning.contains(u"est un lien vers "_qs + target), qPrintable(loaded.warning));
        const BuildItem row = item("com.example.linked");
        QCOMPARE(Storage::save({row}), std::nullopt);
        QVERIFY(QFileInfo(itemsPath()).isSymLink());
        QCOMPARE(Storage::load().items, QList<BuildItem>{row});
        QCOMPARE(Storage::load().warning, QString());

        QVERIFY(QFile::remove(itemsPath()));
        const QString unreachable = folder() + QStringLiteral("/gone/history.json");
        QVERIFY(QFile::link(unreachable, itemsPath()));
        const std::optional<QString> refusal = Storage::save({row});
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(u"est un lien vers "_qs + unreachable), qPrintable(*refusal));
        QVERIFY(QFileInfo(itemsPath()).isSymLink());
        QVERIFY(QFile::remove(itemsPath()));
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
        // JSON wants control characters escaped inside strings; the Qt reader takes them raw.
        QByteArray tab = goodRow("packageName", "\"com.example\\tapp\"");
        tab.replace("\\t", "\t");
        QTest::newRow("raw tab in a string") << listOf({tab});
        QByteArray newline = goodRow("detail", "\"line\\nbreak\"");
        newline.replace("\\n", "\n");
        QTest::newRow("raw line feed in a string") << listOf({good, newline});
        // Numbers the reader would round into the 64-bit range, or not integers at all.
        QTest::newRow("just below INT64_MIN")
            << listOf({good, goodRow("versionCode", "-9223372036854775807")})
                   .replace("-9223372036854775807", "-9223372036854775809");
        QTest::newRow("INT64_MIN and a half")
            << listOf({goodRow("versionCode", "1")})
                   .replace("\"versionCode\":1", "\"versionCode\":-9223372036854775808.5");
        QTest::newRow("just above INT64_MAX")
            << listOf({goodRow("versionCode", "1")})
                   .replace("\"versionCode\":1", "\"versionCode\":9223372036854775808");
        QTest::newRow("far below, as an exponent")
            << listOf({goodRow("versionCode", "1")})
                   .replace("\"versionCode\":1", "\"versionCode\":-1e19");
        QTest::newRow("fraction") << listOf({goodRow("versionCode", "1")})
                                         .replace("\"versionCode\":1", "\"versionCode\":57.5");
    }

    // The exact forms next to the rejected ones still read, and escapes still count.
    // A staged rollout may be a fraction of a percent: the history keeps it, and the row.
    void fractionalRolloutRoundTrips() {
        BuildItem staged = item("com.example.staged", BuildItem::Status::sent);
        staged.track = QStringLiteral("production");
        staged.rolloutPercent = 12.5;
        BuildItem smallest = item("com.example.smallest", BuildItem::Status::sent);
        smallest.rolloutPercent = 0.01;
        // A value with more digits than a double writes shortly is kept to a hundredth.
        BuildItem third = item("com.example.third", BuildItem::Status::sent);
        third.rolloutPercent = 100.0 / 3;
        QVERIFY(!Storage::save({staged, smallest, third}));
        const Storage::LoadResult loaded = Storage::load();
        QCOMPARE(loaded.warning, QString());
        third.rolloutPercent = 33.33;
        QCOMPARE(loaded.items, (QList<BuildItem>{staged, smallest, third}));
        QVERIFY(copiesAside().isEmpty());
    }

    void exactValuesRead_data() {
        QTest::addColumn<QByteArray>("json"); // the text of versionCode
        QTest::addColumn<qint64>("versionCode");
        QTest::newRow("INT64_MIN")
            << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
        QTest::newRow("INT64_MAX")
            << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        QTest::newRow("INT64_MIN as .0")
            << QByteArray("-9223372036854775808.0") << std::numeric_limits<qint64>::min();
        QTest::newRow("exponent") << QByteArray("4.2e1") << qint64(42);
        QTest::newRow("negative zero") << QByteArray("-0") << qint64(0);
    }

    void exactValuesRead() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, versionCode);
        // An ignored key may hold any number, and escaped control characters are text.
        QByteArray row = goodRow("versionCode", "1");
        row.replace("\"versionCode\":1", "\"versionCode\":" + json);
        row.replace("{", "{\"rating\":4.5,\"note\":\"a\\tb\\u0001\",");
        writeFile(itemsPath(), listOf({row}));
        const Storage::LoadResult loaded = Storage::load();
        QCOMPARE(loaded.warning, QString());
        QCOMPARE(loaded.items.size(), 1);
        QCOMPARE(loaded.items.first().versionCode, std::optional<qint64>(versionCode));
        QVERIFY(copiesAside().isEmpty());
    }

    // Something that is not a regular file where the history should be: nothing waits on it or
    // reads it without end; it is renamed aside with a word for the user, and saving works.
    void notRegularHistory_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("larger than 64 MiB") << "large";
    }

    void notRegularHistory() {
        QFETCH(QString, shape);
        QVERIFY(QDir().mkpath(folder()));
        const QByteArray path = QFile::encodeName(itemsPath());
        if (shape == "fifo")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (shape == "zero")
            QVERIFY(QFile::link(u"/dev/zero"_qs, itemsPath()));
        else if (shape == "folder")
            QVERIFY(QDir().mkpath(itemsPath()));
        else {
            QFile large(itemsPath());
            QVERIFY(large.open(QIODevice::WriteOnly));
            QVERIFY(large.resize(65 * 1024 * 1024)); // sparse: costs no disk
        }

        QVERIFY(Storage::read().isEmpty());
        const Storage::LoadResult loaded = Storage::load();
        QVERIFY(loaded.items.isEmpty());
        QVERIFY2(
            loaded.warning.startsWith(u"Historique illisible ("_qs) &&
                loaded.warning.contains(u") : mis de côté sous le nom items.json.unreadable-"_qs),
            qPrintable(loaded.warning));
        QVERIFY(!QFileInfo::exists(itemsPath()) && !QFileInfo(itemsPath()).isSymLink());
        const QStringList aside = QDir(folder()).entryList({u"items.json.unreadable-*"_qs},
                                                           QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        QVERIFY(loaded.warning.contains(aside.first()));

        QCOMPARE(Storage::save({item("com.example.after")}), std::nullopt);
        QCOMPARE(Storage::load().items.size(), 1);
    }

    // A history that exists but cannot be read at all is never written over: it is renamed
    // aside before the first save, and when even that is impossible, saving is refused with
    // the reason and the file stays as it was.
    void unreadableHistoryKept_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::newRow("renamed aside") << true;
        QTest::newRow("cannot be moved: save refused") << false;
    }

    void unreadableHistoryKept() {
        QFETCH(bool, folderWritable);
        // The superuser's test needs a folder that the user nobody can reach.
        QTemporaryDir home((::geteuid() == 0 ? u"/tmp"_qs : QDir::tempPath()) +
                           u"/vantrove-storage-XXXXXX"_qs);
        QVERIFY(home.isValid());
        const QString dataFolder = home.path() + u"/Vantrove"_qs;
        const QString history = dataFolder + u"/items.json"_qs;
        writeFile(history, listOf({goodRow()}));
        const QByteArray before = readAll(history);
        QVERIFY(QFile::setPermissions(history, {}));
        if (::geteuid() == 0) {
            QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ExeOther));
            QCOMPARE(::chown(QFile::encodeName(dataFolder).constData(), nobody, nobody), 0);
            QCOMPARE(::chown(QFile::encodeName(history).constData(), nobody, nobody), 0);
        }
        if (!folderWritable)
            QVERIFY(QFile::setPermissions(dataFolder, QFile::ReadOwner | QFile::ExeOwner));

        const StartAndSave outcome = startAndSave(home.path());
        QVERIFY(outcome.ran);
        QFile::setPermissions(dataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QStringList aside =
            QDir(dataFolder).entryList({u"items.json.unreadable-*"_qs}, QDir::Files);
        if (folderWritable) {
            QVERIFY2(
                outcome.warning.startsWith(u"Historique illisible (lecture non autorisée) : "
                                           u"mis de côté sous le nom items.json.unreadable-"_qs),
                qPrintable(outcome.warning));
            QCOMPARE(outcome.save, u"ok"_qs);
            QCOMPARE(aside.size(), 1);
            const QString kept = dataFolder + u'/' + aside.first();
            QFile::setPermissions(kept, QFile::ReadOwner);
            QCOMPARE(readAll(kept), before);
            const QJsonArray saved = QJsonDocument::fromJson(readAll(history)).array();
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved.first()[u"detail"_qs].toString(), u"new"_qs);
        } else {
            const QString refusal =
                u"Historique non enregistré : %1 est illisible (lecture non autorisée) et n'a pas "
                u"pu être mis de côté (renommage non autorisé). Rends-le lisible, déplace-le "
                u"ou supprime-le."_qs.arg(history);
            QCOMPARE(outcome.warning, refusal);
            QCOMPARE(outcome.save, refusal);
            QVERIFY(aside.isEmpty());
            QFile::setPermissions(history, QFile::ReadOwner);
            QCOMPARE(readAll(history), before);
        }
    }

    // A save killed between creating its temporary file and renaming it leaves that file
    // behind; the next start-up removes ours once they are clearly abandoned, and nothing else.
    void staleTemporariesRemoved() {
        QCOMPARE(Storage::save({item("com.example.kept")}), std::nullopt);
        const QString old = u"items.json.Ab12Cd"_qs;
        const QString fresh = u"items.json.Zz99zz"_qs;
        const QStringList others{u"items.json.abc"_qs, u"items.json.unreadable-20240101T000000Z"_qs,
                                 u"other.json.Ab12Cd"_qs, u"items.json.Ab12Cd7"_qs};
        for (const QString &name : QStringList{old, fresh} + others) {
            writeFile(folder() + u'/' + name, "[");
            if (name != fresh)
                QVERIFY(setAge(folder() + u'/' + name, 3600));
        }
        // Looking at the history removes nothing.
        QCOMPARE(Storage::read().size(), 1);
        QVERIFY(QFileInfo::exists(folder() + u'/' + old));

        const Storage::LoadResult loaded = Storage::load();
        QCOMPARE(loaded.items.size(), 1);
        QCOMPARE(loaded.warning, QString());
        QStringList expected = QStringList{u"items.json"_qs, u"items.json.lock"_qs, fresh} + others;
        expected.sort();
        QCOMPARE(QDir(folder()).entryList(QDir::Files, QDir::Name), expected);
    }

    void unreadableFiles() {
        QFETCH(QByteArray, bytes);
        writeFile(itemsPath(), bytes);

        QVERIFY(Storage::read().isEmpty());
        QVERIFY(copiesAside().isEmpty());

        QVERIFY(Storage::load().items.isEmpty());
        QCOMPARE(readAll(itemsPath()), bytes);
        QStringList copies = copiesAside();
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^items\.json\.unreadable-\d{8}T\d{6}Z$)"))
                     .match(copies.first())
                     .hasMatch(),
                 qPrintable(copies.first()));
        QCOMPARE(readAll(folder() + QLatin1Char('/') + copies.first()), bytes);

        // Starting again over the same bad file keeps the one copy.
        QVERIFY(Storage::load().items.isEmpty());
        QCOMPARE(copiesAside(), copies);

        // The copy survives the save that replaces the bad file.
        Storage::save({item("com.example.new")});
        QCOMPARE(Storage::load().items.size(), 1);
        QCOMPARE(copiesAside(), copies);
        QCOMPARE(readAll(folder() + QLatin1Char('/') + copies.first()), bytes);
    }

    void secondBadFileGetsItsOwnCopy() {
        writeFile(itemsPath(), "not json");
        QVERIFY(Storage::load().items.isEmpty());
        writeFile(itemsPath(), "still not json");
        QVERIFY(Storage::load().items.isEmpty());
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
        QVERIFY(Storage::load().items.isEmpty());
        QVERIFY(copiesAside().isEmpty());
    }

    // A write lays its changes on the file as it is, and never over a content that does not
    // read without keeping those bytes aside first (once, however many writes follow).
    void writeOverUnreadableContentKeepsItAside() {
        const QByteArray damaged = listOf({goodRow(), "{\"id\": 1"});
        writeFile(itemsPath(), damaged);
        const BuildItem first = item("com.example.first");
        HistoryChanges change;
        change.put(first);
        QCOMPARE(Storage::apply(change), std::nullopt);
        QCOMPARE(Storage::read(), QList<BuildItem>{first});
        QCOMPARE(copiesAside().size(), 1);
        QCOMPARE(readAll(folder() + u'/' + copiesAside().first()), damaged);

        writeFile(itemsPath(), damaged);
        QCOMPARE(Storage::apply(change), std::nullopt);
        QCOMPARE(copiesAside().size(), 1);
        // Nothing to change: nothing is written, not even the same bytes again.
        const QByteArray before = readAll(itemsPath());
        const QByteArray stamp = Storage::stamp();
        QTest::qSleep(20);
        QCOMPARE(Storage::apply(change), std::nullopt);
        QCOMPARE(Storage::stamp(), stamp);
        QCOMPARE(readAll(itemsPath()), before);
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
        QCOMPARE(QDir(folder()).entryList(QDir::Files),
                 (QStringList{u"items.json"_qs, u"items.json.lock"_qs}));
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
        QVERIFY(entries.size() <= 2 + 30);
        for (const QString &entry : entries)
            QVERIFY2(entry == u"items.json"_qs || entry == u"items.json.lock"_qs ||
                         temporary.match(entry).hasMatch(),
                     qPrintable(entry));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
