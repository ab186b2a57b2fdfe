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
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString program() {
    return qEnvironmentVariable("VANTROVE_BINARY_DIR") + QStringLiteral("/src/app/vantrove");
}

// The saved rows' packages, top row first.
QStringList savedPackagesInOrder() {
    QFile file(Storage::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList packages;
    for (const QJsonValue &row : QJsonDocument::fromJson(file.readAll()).array())
        packages << row.toObject().value(QStringLiteral("packageName")).toString();
    return packages;
}

QStringList savedPackages() {
    QStringList packages = savedPackagesInOrder();
    packages.sort();
    return packages;
}

// Runs the program through the shell, so that its arguments can be any bytes: `arguments` is
// a shell word list (printf escapes allowed), e.g. "\"$(printf 'bad\\377.aab')\"".
QStringList throughShell(const QString &arguments) {
    return {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + arguments, program()};
}

bool socketExists() {
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return !runtime.entryList({QStringLiteral("vantrove-*.socket")}, QDir::System).isEmpty();
}

// The folder a long runtime folder's record names, or nothing.
QString recordedFolder(const QString &runtime) {
    const QStringList records =
        QDir(runtime).entryList({QStringLiteral("vantrove-*.folder")}, QDir::Files);
    if (records.size() != 1)
        return {};
    QFile record(runtime + u'/' + records.first());
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll().trimmed());
}

// The instance with the path it listens on in view, for a client of the test's own.
class InstanceInView : public SingleInstance {
public:
    using SingleInstance::SingleInstance;
    using SingleInstance::socketPath;
};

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
    void startFirst(QProcess &first, const QStringList &arguments,
                    const QString &command = program()) {
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(command, arguments);
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(socketExists() || first.state() == QProcess::NotRunning, 20000);
        QCOMPARE(first.state(), QProcess::Running);
    }

    static int runSecond(const QStringList &arguments, const QString &folder,
                         const QString &command = program()) {
        QProcess second;
        second.setWorkingDirectory(folder);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(command, arguments);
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
        QFile::remove(Storage::filePath());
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
        QFile::remove(Storage::filePath());
        const QString lock =
            Storage::folderPath() + QStringLiteral("/instance.lock");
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
        QFile::remove(Storage::filePath());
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
            SingleInstance cli(Storage::folderPath(),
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
        const QByteArray folder = QFile::encodeName(m_files.path());
        const QList<QUrl> files = SingleInstance::filesFromArguments(
            {"a.aab", "/abs/b.aab", "file:///c/d.aab", "https://example.com/e.aab", QByteArray(),
             "with space.aab", "bad\xff\xfename.aab"},
            folder);
        QCOMPARE(files.size(), 6);
        QCOMPARE(files.at(0), QUrl::fromLocalFile(m_files.path() + QStringLiteral("/a.aab")));
        QCOMPARE(files.at(1), QUrl::fromLocalFile(QStringLiteral("/abs/b.aab")));
        QCOMPARE(files.at(2), QUrl::fromLocalFile(QStringLiteral("/c/d.aab")));
        QVERIFY(!files.at(3).isLocalFile());
        QCOMPARE(files.at(4).toLocalFile(), m_files.path() + QStringLiteral("/with space.aab"));
        // A name that is not UTF-8 keeps its bytes in the address.
        QVERIFY(files.at(5).isLocalFile());
        QCOMPARE(QByteArray::fromPercentEncoding(files.at(5).path(QUrl::FullyEncoded).toLatin1()),
                 folder + "/bad\xff\xfename.aab");
    }

    // Any name works, given to the first start or handed over by a later one.
    void namesThatAreNotUtf8() {
        QFile::remove(Storage::filePath());
        const QByteArray folder = QFile::encodeName(m_files.path());
        for (const char *name : {"first", "second"}) {
            const QString written = bundle(QString::fromLatin1(name));
            const QByteArray target = folder + "/" + name + "\xff\xfe.aab";
            QCOMPARE(::rename(QFile::encodeName(written).constData(), target.constData()), 0);
        }
        QProcess first;
        first.setWorkingDirectory(m_files.path());
        startFirst(first, throughShell(QStringLiteral("\"$(printf 'first\\377\\376.aab')\"")),
                   QStringLiteral("/bin/sh"));
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(), QStringList{QStringLiteral("com.example.first")},
                                  20000);
        QCOMPARE(runSecond(throughShell(QStringLiteral("\"$(printf 'second\\377\\376.aab')\"")),
                           m_files.path(), QStringLiteral("/bin/sh")),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            savedPackages(),
            (QStringList{QStringLiteral("com.example.first"), QStringLiteral("com.example.second")}),
            20000);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    // More files than one message holds are handed over all the same, and come in the order
    // given, the first on top.
    void anyNumberOfFilesIsHandedOver() {
        QFile::remove(Storage::filePath());
        QProcess first;
        startFirst(first, {});
        // 1,500 names: three bundles (the first given, one past the thousandth, the last) among
        // names of files that do not exist, which are refused quickly.
        QStringList arguments;
        for (int i = 0; i < 1500; ++i)
            arguments << QStringLiteral("missing-%1.aab").arg(i);
        arguments[0] = bundle(QStringLiteral("early"));
        arguments[1100] = bundle(QStringLiteral("middle"));
        arguments[1499] = bundle(QStringLiteral("late"));
        QCOMPARE(runSecond(arguments, m_files.path()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            savedPackagesInOrder(),
            (QStringList{QStringLiteral("com.example.early"), QStringLiteral("com.example.middle"),
                         QStringLiteral("com.example.late")}),
            60000);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    // A client that sends a flood without an end of line is dropped as soon as it passes the
    // bound, well before its time is up, and the next hand-over is answered.
    void floodingClientIsDroppedAndTheNextAnswered() {
        QTemporaryDir data;
        QTemporaryDir runtime;
        InstanceInView running(data.path(), runtime.path());
        QVERIFY(running.tryBecomePrimary());
        QSignalSpy received(&running, &SingleInstance::filesReceived);

        QLocalSocket flood;
        QSignalSpy dropped(&flood, &QLocalSocket::disconnected);
        QElapsedTimer clock;
        clock.start();
        flood.connectToServer(running.socketPath());
        flood.write(QByteArray(2 << 20, 'x'));
        QVERIFY(dropped.wait(10000));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(received.isEmpty());

        SingleInstance later(data.path(), runtime.path());
        QSignalSpy finished(&later, &SingleInstance::handOverFinished);
        later.handOver({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.aab"))});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(received.size(), 1);
    }

    // Names with the characters an address gives a meaning to ('#', '?', '%') name the same
    // files once handed to the running window as on the command line.
    void namesWithAddressCharacters() {
        QFile::remove(Storage::filePath());
        QProcess first;
        startFirst(first, {});
        const QStringList names{QStringLiteral("h#1.aab"), QStringLiteral("q?1.aab"),
                                QStringLiteral("p%41.aab"), QStringLiteral("a%2Fb.aab")};
        QStringList paths;
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString path = AabBuilder::writeBundle(
                m_files.filePath(names.at(n)), QStringLiteral("com.example.mark%1").arg(n), 1,
                QStringLiteral("1.0"));
            QVERIFY(!path.isEmpty());
            paths.append(path);
        }
        QCOMPARE(runSecond(names, m_files.path()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Storage::read().size(), names.size(), 20000);
        QStringList saved;
        for (const BuildItem &row : Storage::read())
            saved.append(row.filePath);
        saved.sort();
        paths.sort();
        QCOMPARE(saved, paths);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    // The same names given to `vantrove-cli inspect --details`, which reads the file through its
    // address: each gives the values of its own file, as the plain `inspect` (which reads the
    // path's bytes without any address) gives them.
    void inspectDetailsOfNamesWithAddressCharacters() {
        const QString cli =
            qEnvironmentVariable("VANTROVE_BINARY_DIR") + QStringLiteral("/src/cli/vantrove-cli");
        QVERIFY(QFile::exists(cli));
        const QStringList names{QStringLiteral("d#1.aab"), QStringLiteral("d?1.aab"),
                                QStringLiteral("d%41.aab"), QStringLiteral("d%2Fb.aab")};
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString package = QStringLiteral("com.example.details%1").arg(n);
            const QString path =
                AabBuilder::writeBundle(m_files.filePath(names.at(n)), package, n + 1,
                                        QStringLiteral("1.0"));
            QVERIFY(!path.isEmpty());
            // A file whose name is the decoded form stands beside it, to be read by mistake.
            if (names.at(n).contains(u'%'))
                QVERIFY(!AabBuilder::writeBundle(
                             m_files.filePath(QByteArray::fromPercentEncoding(
                                                  names.at(n).toUtf8()).replace('/', '_')),
                             QStringLiteral("com.example.wrong"), 99, QStringLiteral("9.9"))
                             .isEmpty());
            for (const QStringList &arguments :
                 {QStringList{QStringLiteral("inspect"), names.at(n)},
                  QStringList{QStringLiteral("inspect"), QStringLiteral("--details"), names.at(n)}}) {
                QProcess inspect;
                inspect.setWorkingDirectory(m_files.path());
                inspect.start(cli, arguments);
                QVERIFY(inspect.waitForFinished(30000));
                const QByteArray out = inspect.readAllStandardOutput();
                QVERIFY2(inspect.exitCode() == 0,
                         qPrintable(arguments.join(u' ') + u' ' + QString::fromUtf8(out) +
                                    QString::fromUtf8(inspect.readAllStandardError())));
                const QJsonObject line = QJsonDocument::fromJson(out).object();
                QCOMPARE(line.value(QStringLiteral("applicationId")).toString(), package);
                QCOMPARE(line.value(QStringLiteral("versionCode")).toInteger(), n + 1);
                if (arguments.contains(QStringLiteral("--details")))
                    QCOMPARE(line.value(QStringLiteral("size")).toInteger(),
                             QFileInfo(path).size());
            }
        }
    }

    // A runtime folder whose socket path would pass the 107 bytes a socket's path can hold: the
    // first start listens in a folder of its own under /tmp, closed to others, and a later start
    // finds it there and hands its files over.
    void longRuntimeFolderStillHandsOver() {
        QFile::remove(Storage::filePath());
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                                u'/' + QString(110, u'r');
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), {bundle(QStringLiteral("longfirst"))});
        QVERIFY(first.waitForStarted());
        QString folder;
        QTRY_VERIFY_WITH_TIMEOUT(
            (folder = recordedFolder(runtime), QFileInfo::exists(folder + u"/socket"_qs)) ||
                first.state() == QProcess::NotRunning,
            20000);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(QFile::encodeName(folder + u"/socket"_qs).size() <= 107);
        QVERIFY(folder.startsWith(u"/tmp/vantrove-"_qs));
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(),
                                  QStringList{QStringLiteral("com.example.longfirst")}, 20000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(program(), {bundle(QStringLiteral("longsecond"))});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedPackages(),
                                  (QStringList{QStringLiteral("com.example.longfirst"),
                                               QStringLiteral("com.example.longsecond")}),
                                  20000);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
        QDir(folder).removeRecursively();
    }

    // A recorded folder that others may enter, or that is not the user's own, is never used:
    // the first start makes one of its own, and a later start connects to nothing else.
    void foreignSocketFolderIsNotTrusted() {
        QTemporaryDir data;
        QTemporaryDir runtimeBase;
        const QString runtime = runtimeBase.path() + u'/' + QString(110, u'r');
        QVERIFY(QDir().mkpath(runtime));
        QString made;
        {
            InstanceInView running(data.path(), runtime);
            QVERIFY(running.tryBecomePrimary());
            QVERIFY(running.failure().isEmpty());
            made = recordedFolder(runtime);
            QCOMPARE(running.socketPath(), made + u"/socket"_qs);
        }
        // The folder is opened to others, and a server of someone else listens in it.
        QVERIFY(QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeOther));
        QLocalServer stranger;
        QLocalServer::removeServer(made + u"/socket"_qs);
        QVERIFY(stranger.listen(made + u"/socket"_qs));
        SingleInstance later(data.path(), runtime);
        QSignalSpy finished(&later, &SingleInstance::handOverFinished);
        later.handOver({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.aab"))});
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!stranger.hasPendingConnections());

        InstanceInView next(data.path(), runtime);
        QVERIFY(next.tryBecomePrimary());
        QVERIFY(next.failure().isEmpty());
        QVERIFY(recordedFolder(runtime) != made);
        QVERIFY(!next.socketPath().startsWith(made + u'/'));
        stranger.close();
        QDir(made).removeRecursively();
        QDir(recordedFolder(runtime)).removeRecursively();
    }

    // A history folder that takes no new file: the first start opens all the same (no other
    // could have taken the lock there), says that nothing will be saved, and a later start hands
    // its files to it rather than open a second window.
    void readOnlyHistoryFolderStillOpensOnce() {
        QTemporaryDir data;
        QTemporaryDir runtime;
        // Permission bits do not bind the superuser: the folder is then made immutable.
        const bool locked = ::geteuid() == 0
                                ? QProcess::execute(u"chattr"_qs, {u"+i"_qs, data.path()}) == 0
                                : QFile::setPermissions(data.path(),
                                                        QFile::ReadOwner | QFile::ExeOwner);
        auto unlock = qScopeGuard([&data] {
            if (::geteuid() == 0)
                QProcess::execute(u"chattr"_qs, {u"-i"_qs, data.path()});
            QFile::setPermissions(data.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (!locked)
            QSKIP("the folder cannot be made read-only here");
        QVERIFY(!QFile(data.filePath(u"probe"_qs)).open(QIODevice::WriteOnly));

        SingleInstance first(data.path(), runtime.path());
        QVERIFY(first.tryBecomePrimary());
        QVERIFY2(first.failure().startsWith(u"Le dossier de l'historique "_qs + data.path() +
                                            u" n'accepte pas d'écriture"_qs),
                 qPrintable(first.failure()));
        QSignalSpy received(&first, &SingleInstance::filesReceived);

        SingleInstance second(data.path(), runtime.path());
        QVERIFY(!second.tryBecomePrimary());
        QSignalSpy finished(&second, &SingleInstance::handOverFinished);
        second.handOver({QUrl::fromLocalFile(QStringLiteral("/nowhere/a.aab"))});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(received.size(), 1);
    }

    // When listening fails all the same, the first instance says so, in French, rather than let
    // later starts find nobody: in a runtime folder that is not a folder, and where a long
    // one's record cannot be written.
    void failedListenIsSaid() {
        QTemporaryDir data;
        QTemporaryDir runtime;
        const QString notAFolder = runtime.filePath(QStringLiteral("file"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const QString &folder : {notAFolder, notAFolder + u'/' + QString(110, u'x')}) {
            QTemporaryDir history;
            SingleInstance running(history.path(), folder);
            QVERIFY(running.tryBecomePrimary());
            QVERIFY2(running.failure().startsWith(
                         u"Vantrove ne peut pas écouter les lancements suivants ("_qs),
                     qPrintable(running.failure()));
        }
    }

    // The first signal asks the event loop to end; while the interface thread is held up that
    // does nothing, and a second one ends the process at once, after its last words.
    void secondSignalEndsABusyProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void secondSignalEndsABusyProgram() {
        QFETCH(int, signal);
        const QString marker = m_files.filePath(QStringLiteral("last-words-%1").arg(signal));
        QProcess probe;
        probe.start(qEnvironmentVariable("VANTROVE_BINARY_DIR") +
                        QStringLiteral("/tests/app/signalprobe"),
                    {marker});
        QVERIFY(probe.waitForReadyRead(20000));
        QCOMPARE(probe.readLine().trimmed(), QByteArray("ready"));

        QCOMPARE(::kill(pid_t(probe.processId()), signal), 0);
        QVERIFY(!probe.waitForFinished(500));
        QVERIFY(!QFile::exists(marker));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(probe.processId()), signal), 0);
        QVERIFY(probe.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
