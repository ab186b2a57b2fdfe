// Every writer of the history keeps its rows. Real second processes (historyclient, which writes
// through SendHistory as `vantrove-cli send` does) write at once: beside each other, beside a
// window of this test that changes its own rows meanwhile, and beside the real window killed
// while they write. Where the history cannot be written (a folder in read-only for its user, a
// full disk), the writer says so in French.
#include "appmodel.h"
#include "startup.h"
#include "storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimeZone>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString windowProgram() {
    return qEnvironmentVariable("VANTROVE_BINARY_DIR") + QStringLiteral("/src/app/vantrove");
}

// The client writing `count` sends of its own, `pause` ms each.
void startClient(QProcess &client, int count, const QString &tag, int pause,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                 bool asNobody = false) {
    QStringList arguments{QString::number(count), tag, QString::number(pause)};
    QString program = QStringLiteral(HISTORYCLIENT_PATH);
    if (asNobody) {
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
        program = QStringLiteral("/usr/bin/setpriv");
    }
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
}

bool finishedWell(QProcess &client) {
    // A client that ended while the test's event loop ran is already finished.
    return (client.state() == QProcess::NotRunning || client.waitForFinished(120000)) &&
           client.exitStatus() == QProcess::NormalExit &&
           client.exitCode() == 0;
}

// The packages of the client rows found in the file, with the status each has there.
QHash<QString, BuildItem::Status> clientRows(const QList<BuildItem> &history) {
    QHash<QString, BuildItem::Status> rows;
    for (const BuildItem &row : history) {
        if (row.filePath.startsWith(QStringLiteral("/b/")))
            rows.insert(row.packageName, row.status);
    }
    return rows;
}

// Every send of each client is in `history`, sent, once.
void expectEverySend(const QList<BuildItem> &history, const QHash<QString, int> &clients) {
    const QHash<QString, BuildItem::Status> rows = clientRows(history);
    int expected = 0;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        for (int n = 0; n < it.value(); ++n) {
            const QString package = QStringLiteral("com.example.%1.%2").arg(it.key()).arg(n);
            QVERIFY2(rows.contains(package), qPrintable(package + QStringLiteral(" lost")));
            QVERIFY2(rows.value(package) == BuildItem::Status::sent,
                     qPrintable(package + QStringLiteral(" not sent")));
        }
        expected += it.value();
    }
    QCOMPARE(rows.size(), expected);
    QSet<QUuid> ids;
    for (const BuildItem &row : history)
        ids.insert(row.id);
    QCOMPARE(ids.size(), history.size());
}

BuildItem windowRow(int n) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = QStringLiteral("com.example.window.%1").arg(n);
    row.filePath = QStringLiteral("/w/%1.aab").arg(n);
    row.track = QStringLiteral("internal");
    row.status = BuildItem::Status::sent;
    row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), QTimeZone::utc());
    return row;
}

bool socketExists() {
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return !runtime.entryList({QStringLiteral("vantrove-*.socket")}, QDir::System).isEmpty();
}

} // namespace

class TestHistoryWriters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        QVERIFY(QFile::exists(QStringLiteral(HISTORYCLIENT_PATH)));
    }

    void init() { QDir(Storage::folderPath()).removeRecursively(); }

    // Two command-line sends at once: each writes its row at the start and at the end of each
    // send, the other's rows between; none is lost, none left uploading.
    void twoSendsAtOnce() {
        const BuildItem older = windowRow(0);
        QVERIFY(!Storage::save({older}));
        QProcess first;
        QProcess second;
        startClient(first, 40, QStringLiteral("a"), 2);
        startClient(second, 40, QStringLiteral("b"), 2);
        QVERIFY(finishedWell(first));
        QVERIFY(finishedWell(second));
        const QList<BuildItem> history = Storage::read();
        expectEverySend(history, {{QStringLiteral("a"), 40}, {QStringLiteral("b"), 40}});
        QCOMPARE(history.size(), 81);
        // New rows go on top; the row that was there stays, as it was, below them.
        QCOMPARE(history.last(), older);
    }

    // A window open on the history, changing its own rows (rows coming in, one removed) while
    // two command-line sends write theirs: the file ends with every row of each, the removed
    // one gone, and the window takes in the rows the others wrote.
    void sendsBesideAnOpenWindow() {
        const QList<BuildItem> start{windowRow(0), windowRow(1)};
        QVERIFY(!Storage::save(start));
        AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(model);
        QCOMPARE(model.items(), start);

        QProcess first;
        QProcess second;
        startClient(first, 25, QStringLiteral("c"), 5);
        startClient(second, 25, QStringLiteral("d"), 5);
        QVERIFY(first.waitForReadyRead(30000));
        QList<BuildItem> mine = start;
        for (int n = 2; n < 30; ++n) {
            const BuildItem row = windowRow(n);
            model.takeInFinishedRow(row);
            mine.append(row);
            if (n == 10) {
                model.remove(start.at(1));
                mine.removeOne(start.at(1));
            }
            QTest::qWait(10);
        }
        QVERIFY(finishedWell(first));
        QVERIFY(finishedWell(second));
        QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));

        const QHash<QString, int> clients{{QStringLiteral("c"), 25}, {QStringLiteral("d"), 25}};
        const QList<BuildItem> history = Storage::read();
        expectEverySend(history, clients);
        for (const BuildItem &row : std::as_const(mine))
            QVERIFY2(history.contains(row), qPrintable(row.packageName));
        QCOMPARE(history.size(), mine.size() + 50);

        // The window reads what the others wrote and shows it as the file has it.
        model.refreshHistory();
        auto byId = [](QList<BuildItem> rows) {
            std::sort(rows.begin(), rows.end(),
                      [](const BuildItem &a, const BuildItem &b) { return a.id < b.id; });
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(byId(model.items()), byId(history), 10000);
        expectEverySend(model.items(), clients);
    }

    // A window started while a command-line send runs: the row it finds being sent is not cut
    // off, its sender being alive, and once the send ends the window shows its end without a
    // change of its own (it watches the history's folder). A sender killed leaves a row that
    // the next start finds cut off.
    void windowStartedDuringASend() {
        auto statusIn = [](const QList<BuildItem> &rows, const QString &package) {
            for (const BuildItem &row : rows) {
                if (row.packageName == package)
                    return std::optional<BuildItem::Status>(row.status);
            }
            return std::optional<BuildItem::Status>();
        };
        const QString live = QStringLiteral("com.example.live.0");
        {
            QProcess client;
            startClient(client, 1, QStringLiteral("live"), 3000);
            QVERIFY(client.waitForReadyRead(30000));
            AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
            startUp(model);
            QCOMPARE(statusIn(model.items(), live), BuildItem::Status::uploading);
            QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));
            QCOMPARE(statusIn(Storage::read(), live), BuildItem::Status::uploading);
            QVERIFY(finishedWell(client));
            QTRY_COMPARE_WITH_TIMEOUT(statusIn(model.items(), live), BuildItem::Status::sent,
                                      10000);
            QCOMPARE(statusIn(Storage::read(), live), BuildItem::Status::sent);
        }

        const QString killed = QStringLiteral("com.example.killed.0");
        QProcess doomed;
        startClient(doomed, 1, QStringLiteral("killed"), 60000);
        QVERIFY(doomed.waitForReadyRead(30000));
        ::kill(pid_t(doomed.processId()), SIGKILL);
        QVERIFY(doomed.waitForFinished(10000));
        AppModel next(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(next);
        QCOMPARE(statusIn(next.items(), killed), BuildItem::Status::failed);
        QTRY_COMPARE(statusIn(Storage::read(), killed), BuildItem::Status::failed);
        QCOMPARE(statusIn(next.items(), live), BuildItem::Status::sent);
        QVERIFY(QDir(Storage::folderPath() + QStringLiteral("/sending"))
                    .entryList(QDir::Files)
                    .isEmpty());
    }

    // The real window, killed while command-line sends write: it held instance.lock when they
    // began, and every one of their rows is in the history all the same.
    void windowKilledDuringSends() {
        QVERIFY(QFile::exists(windowProgram()));
        auto *random = QRandomGenerator::global();
        QHash<QString, int> clients;
        for (int round = 0; round < 3; ++round) {
            // The socket a killed window left says nothing of the next one.
            const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
            for (const QString &name :
                 runtime.entryList({QStringLiteral("vantrove-*.socket")}, QDir::System))
                QVERIFY(QFile::remove(runtime.filePath(name)));
            QProcess window;
            window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            window.start(windowProgram(), {});
            QVERIFY(window.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(socketExists() || window.state() == QProcess::NotRunning,
                                     20000);
            QCOMPARE(window.state(), QProcess::Running);

            const QString tag = QStringLiteral("k%1").arg(round);
            QProcess client;
            startClient(client, 20, tag, 10);
            QVERIFY(client.waitForReadyRead(30000));
            // The sends began with the window holding the history.
            QCOMPARE(client.readLine(), QByteArray("window open\n"));
            QTest::qWait(random->bounded(1, 150));
            ::kill(pid_t(window.processId()), SIGKILL);
            QVERIFY(window.waitForFinished(10000));
            QVERIFY(finishedWell(client));
            clients.insert(tag, 20);
            expectEverySend(Storage::read(), clients);
        }
    }

    // A folder the user cannot write to: the send says, in French, that its row was not saved
    // and why, not that a window is open; the file is as it was. Permission bits do not bind
    // the superuser: the client then runs as the user nobody.
    void readOnlyFolderIsSaid() {
        QTemporaryDir home(QStringLiteral("/tmp/vantrove-readonly-XXXXXX"));
        QVERIFY(home.isValid());
        const QString folder = home.path() + QStringLiteral("/Vantrove");
        QVERIFY(QDir().mkpath(folder));
        const QString history = folder + QStringLiteral("/items.json");
        {
            QFile file(history);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[\n]\n");
        }
        const bool root = ::geteuid() == 0;
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(home.path(), readable | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(folder, readable));
        QVERIFY(QFile::setPermissions(history, QFile::ReadOwner | QFile::ReadGroup |
                                                   QFile::ReadOther | QFile::WriteOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        QProcess client;
        startClient(client, 1, QStringLiteral("ro"), 0, environment, root);
        const bool well = finishedWell(client);
        QFile::setPermissions(folder, readable | QFile::WriteOwner);
        QVERIFY(well);
        const QString said = QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(said.startsWith(QStringLiteral(
                     "Historique non enregistré (dossier en lecture seule pour toi)\u00A0: "
                     "vérifie l'espace libre et les droits du dossier ") +
                                 folder),
                 qPrintable(said));
        // Not taken for a window holding the history, as a lock that cannot be made once was.
        QVERIFY(!client.readAllStandardOutput().contains("window open"));
        QFile file(history);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[\n]\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("items.json")});
    }

    // A full disk: a small file system of its own, filled up. The send says so in French and the
    // history keeps its rows.
    void fullDiskIsSaid() {
        QTemporaryDir home(QStringLiteral("/tmp/vantrove-full-XXXXXX"));
        QVERIFY(home.isValid());
        if (::mount("tmpfs", QFile::encodeName(home.path()).constData(), "tmpfs", 0,
                    "size=256k,mode=0700") != 0)
            QSKIP("no small file system can be mounted here (a full disk needs one)");
        auto unmount = qScopeGuard([&home] { ::umount(QFile::encodeName(home.path()).constData()); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        const QString folder = home.path() + QStringLiteral("/Vantrove");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const QList<BuildItem> kept{windowRow(0)};
        const std::optional<QString> saved = Storage::save(kept);
        qputenv("XDG_DATA_HOME", dataHome);
        QVERIFY(!saved);
        // The lock file exists already; the rest of the space is taken.
        QFile filler(home.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        QProcess client;
        startClient(client, 1, QStringLiteral("full"), 0, environment);
        QVERIFY(finishedWell(client));
        const QString said = QString::fromUtf8(client.readAllStandardError());
        QVERIFY2(said.startsWith(QStringLiteral("Historique non enregistré (disque plein)\u00A0: "
                                                "vérifie l'espace libre et les droits du dossier ") +
                                 folder),
                 qPrintable(said));
        QFile file(folder + QStringLiteral("/items.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(BuildItem::fromJson(rows.first()), std::optional<BuildItem>(kept.first()));
        // No temporary is left to take the space.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("items.json"), QStringLiteral("items.json.lock")}));
    }
};

QTEST_MAIN(TestHistoryWriters)
#include "tst_historywriters.moc"
