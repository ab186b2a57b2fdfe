// One running instance per history, with the real program: a second start hands its files to
// the first and ends with 0; every row reaches items.json; a killed instance leaves no lock
// that blocks the next start.
#include "aabbuilder.h"
#include "singleinstance.h"
#include "storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString program() {
    return qEnvironmentVariable("VANTROVE_BINARY_DIR") + QStringLiteral("/src/app/vantrove");
}

QStringList savedPackages() {
    QFile file(Storage::fileURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList packages;
    for (const QJsonValue &row : QJsonDocument::fromJson(file.readAll()).array())
        packages << row.toObject().value(QStringLiteral("packageName")).toString();
    packages.sort();
    return packages;
}

bool socketExists() {
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return !runtime.entryList({QStringLiteral("vantrove-*.socket")}, QDir::System).isEmpty();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;

    QString bundle(const QString &name) {
        return AabBuilder::writeBundle(m_files.filePath(name + QStringLiteral(".aab")),
                                       QStringLiteral("com.example.") + name, 1,
                                       QStringLiteral("1.0"));
    }

    // Starts the program and waits until it listens for later starts.
    void startFirst(QProcess &first, const QStringList &arguments) {
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), arguments);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(socketExists() || first.state() == QProcess::NotRunning, 20000);
        QCOMPARE(first.state(), QProcess::Running);
    }

    static int runSecond(const QStringList &arguments, const QString &folder) {
        QProcess second;
        second.setWorkingDirectory(folder);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(program(), arguments);
        if (!second.waitForFinished(20000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        QVERIFY2(QFile::exists(program()), qPrintable(program()));
    }

    void secondStartHandsItsFilesToTheFirst() {
        QFile::remove(Storage::fileURL());
        const QString one = bundle(QStringLiteral("one"));
        bundle(QStringLiteral("two"));
        bundle(QStringLiteral("three"));

        QProcess first;
        startFirst(first, {one});
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(), QStringList{QStringLiteral("com.example.one")},
                                  20000);

        // Relative paths, as a file manager's "Open with" passes them, from the second's folder;
        // a web address beside them is not taken in.
        QCOMPARE(runSecond({QStringLiteral("two.aab"), QStringLiteral("https://example.com/x.aab"),
                            QStringLiteral("three.aab")},
                           m_files.path()),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            savedPackages(),
            (QStringList{QStringLiteral("com.example.one"), QStringLiteral("com.example.three"),
                         QStringLiteral("com.example.two")}),
            20000);
        // Without files: only the window comes to the front.
        QCOMPARE(runSecond({}, m_files.path()), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // A crash leaves the lock and the socket behind: the next start takes both over.
        first.kill();
        QVERIFY(first.waitForFinished());
        QProcess next;
        startFirst(next, {});
        QTest::qWait(500);
        QCOMPARE(next.state(), QProcess::Running);
        QCOMPARE(runSecond({QStringLiteral("one.aab")}, m_files.path()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages().size(), 4, 20000);
        next.kill();
        next.waitForFinished();
    }

    // Ended by the session (SIGTERM) or a closed terminal (SIGHUP): the program quits normally,
    // its rows on disk and its lock released, rather than dying where it stands.
    void terminationSignalsQuitCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalsQuitCleanly() {
        QFETCH(int, signal);
        QFile::remove(Storage::fileURL());
        const QString lock =
            QFileInfo(Storage::fileURL()).absolutePath() + QStringLiteral("/instance.lock");
        QProcess first;
        startFirst(first, {bundle(QStringLiteral("kept"))});
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(), QStringList{QStringLiteral("com.example.kept")},
                                  20000);
        QVERIFY(QFile::exists(lock));

        QCOMPARE(::kill(pid_t(first.processId()), signal), 0);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(lock));
        QVERIFY(!socketExists());
        QCOMPARE(savedPackages(), QStringList{QStringLiteral("com.example.kept")});
    }

    // A command-line send hands its finished row to the running window, which keeps it in its
    // history; a row still under way is not taken.
    void finishedRowReachesTheRunningWindow() {
        QFile::remove(Storage::fileURL());
        QProcess first;
        startFirst(first, {bundle(QStringLiteral("shown"))});
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(), QStringList{QStringLiteral("com.example.shown")},
                                  20000);

        BuildItem row;
        row.id = QUuid::createUuid();
        row.packageName = QStringLiteral("com.example.fromcli");
        row.versionCode = 3;
        row.filePath = m_files.filePath(QStringLiteral("fromcli.aab"));
        row.track = QStringLiteral("production");
        row.status = BuildItem::Status::sent;
        row.rolloutPercent = 20;
        row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
        BuildItem unfinished = row;
        unfinished.id = QUuid::createUuid();
        unfinished.packageName = QStringLiteral("com.example.unfinished");
        unfinished.status = BuildItem::Status::uploading;
        for (const BuildItem &handed : {unfinished, row}) {
            SingleInstance cli(QFileInfo(Storage::fileURL()).absolutePath(),
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
            QSignalSpy finished(&cli, &SingleInstance::handOverFinished);
            cli.handOverRow(handed);
            QVERIFY(finished.wait(10000));
            QCOMPARE(finished.first().first().toBool(), true);
        }

        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(),
                                  (QStringList{QStringLiteral("com.example.fromcli"),
                                               QStringLiteral("com.example.shown")}),
                                  20000);
        QCOMPARE(Storage::read().first(), row);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    void argumentsBecomeAddresses() {
        const QString folder = m_files.path();
        const QList<QUrl> files = SingleInstance::filesFromArguments(
            {QStringLiteral("a.aab"), QStringLiteral("/abs/b.aab"),
             QStringLiteral("file:///c/d.aab"), QStringLiteral("https://example.com/e.aab"),
             QString()},
            folder);
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.at(0), QUrl::fromLocalFile(folder + QStringLiteral("/a.aab")));
        QCOMPARE(files.at(1), QUrl::fromLocalFile(QStringLiteral("/abs/b.aab")));
        QCOMPARE(files.at(2), QUrl::fromLocalFile(QStringLiteral("/c/d.aab")));
        QVERIFY(!files.at(3).isLocalFile());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
