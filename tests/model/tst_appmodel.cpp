// The application model: start-up, intake of bundles, the derived lists and removal.
#include "aabbuilder.h"
#include "appmodel.h"
#include "googleauth.h"
#include "startup.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../core/savecounter.h"

class TestAppModel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;

    QString bundle(const QString &name, const QString &package,
                   std::optional<qint64> versionCode = 42,
                   std::optional<QString> versionName = QStringLiteral("1.2")) {
        const QString path = m_files.filePath(name);
        const QString written = AabBuilder::writeBundle(path, package, versionCode, versionName);
        if (written.isEmpty())
            qFatal("could not write a test bundle");
        return written;
    }

    // The history as written once the model's saves have reached the disk.
    static QJsonArray savedRows(const AppModel &model) {
        if (!model.waitUntilSaved(std::chrono::seconds(10)))
            return {};
        QFile file(Storage::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    static QList<BuildItem> numberedHistory(int rows) {
        QList<BuildItem> history;
        history.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            BuildItem row;
            row.id = QUuid::createUuid();
            row.packageName = QStringLiteral("com.example.app%1").arg(i);
            row.filePath = QStringLiteral("/nowhere/app%1.aab").arg(i);
            row.track = QStringLiteral("beta");
            row.status = BuildItem::Status::sent;
            row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
            history.append(row);
        }
        return history;
    }

    static Updater::InstallTarget noInstall() {
        return {std::nullopt, [] {}};
    }

private Q_SLOTS:
    void init() {
        // Nothing answers on port 9 here: the start-up update check fails at once, silently.
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Vantrove"))
            .removeRecursively();
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        StoredSecrets::remove(GoogleAuth::instance().emailAccount);
    }

    void startsEmptyAndSignedOut() {
        AppModel model(noInstall());
        startUp(model);
        QVERIFY(model.items().isEmpty());
        QVERIFY(!model.account()->isSignedIn());
        QVERIFY(!model.account()->isAuthenticating());
        QVERIFY(!model.updates()->isUpdating());
        QVERIFY(!model.message());
        QVERIFY(!model.updates()->pendingUpdate());
        QVERIFY(!model.filterPackage());
        QCOMPARE(model.sending()->selectedTrack(), PlayTrack(PlayTrack::internalTest));
        QVERIFY(model.itemsModel()->progress().isEmpty());
        // Nothing is saved at start-up: the file comes with the first change.
        QVERIFY(!QFile::exists(Storage::filePath()));
    }

    void signedInStateComesFromTheStoredRefreshToken_data() {
        QTest::addColumn<std::optional<QByteArray>>("token");
        QTest::addColumn<std::optional<QByteArray>>("email");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("accountText");
        QTest::newRow("none") << std::optional<QByteArray>() << std::optional<QByteArray>() << false
                              << QString();
        QTest::newRow("token and e-mail")
            << std::optional<QByteArray>("1//token") << std::optional<QByteArray>("dev@example.com")
            << true << QStringLiteral("dev@example.com");
        QTest::newRow("empty token counts")
            << std::optional<QByteArray>("") << std::optional<QByteArray>() << true
            << QStringLiteral("Connecté");
        QTest::newRow("token not UTF-8") << std::optional<QByteArray>("\xff\xfe")
                                         << std::optional<QByteArray>() << false << QString();
        QTest::newRow("e-mail not UTF-8")
            << std::optional<QByteArray>("1//token") << std::optional<QByteArray>("\xc3") << true
            << QStringLiteral("Connecté");
    }

    void signedInStateComesFromTheStoredRefreshToken() {
        QFETCH(std::optional<QByteArray>, token);
        QFETCH(std::optional<QByteArray>, email);
        QFETCH(bool, signedIn);
        QFETCH(QString, accountText);
        if (token)
            StoredSecrets::set(*token, GoogleAuth::instance().refreshAccount);
        if (email)
            StoredSecrets::set(*email, GoogleAuth::instance().emailAccount);
        AppModel model(noInstall());
        startUp(model);
        QCOMPARE(model.account()->isSignedIn(), signedIn);
        QCOMPARE(model.account()->accountText(), accountText);
    }

    void signOutDeletesBothItems() {
        StoredSecrets::setString(QStringLiteral("1//token"), GoogleAuth::instance().refreshAccount);
        StoredSecrets::setString(QStringLiteral("a@b.c"), GoogleAuth::instance().emailAccount);
        AppModel model(noInstall());
        startUp(model);
        QVERIFY(model.account()->isSignedIn());
        QCOMPARE(model.account()->accountText(), QStringLiteral("a@b.c"));
        model.account()->signOut();
        QVERIFY(!model.account()->isSignedIn());
        QVERIFY(!StoredSecrets::get(GoogleAuth::instance().refreshAccount));
        QVERIFY(!StoredSecrets::get(GoogleAuth::instance().emailAccount));
    }

    // Nothing is read before start(): not the history, not the credential store.
    void constructorTouchesNothing() {
        BuildItem row;
        row.id = QUuid::createUuid();
        row.packageName = QStringLiteral("com.example.kept");
        row.filePath = QStringLiteral("/nowhere/app.aab");
        row.track = QStringLiteral("beta");
        row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
        Storage::save({row});
        StoredSecrets::setString(QStringLiteral("1//token"), GoogleAuth::instance().refreshAccount);
        AppModel model(noInstall());
        QTest::qWait(200);
        QVERIFY(model.items().isEmpty());
        QVERIFY(!model.account()->isAccountKnown());
        QVERIFY(!model.account()->isSignedIn());
        QSignalSpy known(model.account(), &AccountController::isAccountKnownChanged);
        model.start();
        // Both are read off the interface thread and come in later; until then neither state
        // is claimed.
        QVERIFY(model.isLoadingHistory());
        QVERIFY(!model.account()->isAccountKnown());
        QTRY_VERIFY(!model.isLoadingHistory());
        QCOMPARE(model.items().size(), 1);
        QTRY_VERIFY(model.account()->isAccountKnown());
        QVERIFY(model.account()->isSignedIn());
        QCOMPARE(known.count(), 1);
    }

    // Links are not files: ignored without a message, beside files that are taken in.
    void webLinksAreNotTakenIn_data() {
        QTest::addColumn<QUrl>("link");
        QTest::newRow("https") << QUrl(QStringLiteral("https://example.com/app.aab"));
        QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:9/app.aab"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/app.aab"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:application/zip;base64,UEsFBg=="));
        QTest::newRow("relative") << QUrl(QStringLiteral("app.aab"));
        QTest::newRow("empty") << QUrl();
    }

    void webLinksAreNotTakenIn() {
        QFETCH(QUrl, link);
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy messages(&model, &AppModel::messageChanged);
        model.intake()->takeIn(link);
        QTest::qWait(200);
        QVERIFY(model.items().isEmpty());
        QCOMPARE(messages.count(), 0);
        QVERIFY(!QFile::exists(Storage::filePath()));

        const QString path = bundle(QStringLiteral("mixed.aab"), QStringLiteral("com.example.app"));
        model.intake()->takeIn({link, QUrl::fromLocalFile(path), link});
        QTRY_COMPARE(model.items().size(), 1);
        QCOMPARE(model.items().at(0).filePath, path);
        QVERIFY(!model.message());
    }

    void dismissMessageClearsTheLine() {
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy messages(&model, &AppModel::messageChanged);
        model.intake()->takeIn(QUrl::fromLocalFile(m_files.filePath(QStringLiteral("x.apk"))));
        QVERIFY(model.message());
        QCOMPARE(messages.count(), 1);
        // The same message again is no change.
        model.intake()->takeIn(QUrl::fromLocalFile(m_files.filePath(QStringLiteral("y.apk"))));
        QCOMPARE(messages.count(), 1);
        model.dismissMessage();
        QVERIFY(!model.message());
        QCOMPARE(messages.count(), 2);
        model.dismissMessage();
        QCOMPARE(messages.count(), 2);
    }

    void settersSignalOnlyChanges() {
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy track(model.sending(), &SendController::selectedTrackChanged);
        QSignalSpy filter(&model, &AppModel::filterPackageChanged);
        QSignalSpy signedIn(model.account(), &AccountController::isSignedInChanged);
        model.sending()->setSelectedTrack(PlayTrack::internalTest);
        model.setFilterPackage(std::nullopt);
        model.account()->signOut(); // already signed out
        QCOMPARE(track.count() + filter.count() + signedIn.count(), 0);
        model.sending()->setSelectedTrack(PlayTrack::beta);
        model.sending()->setSelectedTrack(PlayTrack::beta);
        model.setFilterPackage(QStringLiteral("com.example.app"));
        model.setFilterPackage(QStringLiteral("com.example.app"));
        QCOMPARE(track.count(), 1);
        QCOMPARE(filter.count(), 1);
    }

    void extensionTest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("aab") << "app.aab" << true;
        QTest::newRow("capital AAB") << "APP.AAB" << true;
        QTest::newRow("mixed case") << "app.AaB" << true;
        QTest::newRow("aab.zip") << "app.aab.zip" << false;
        QTest::newRow("apk") << "app.apk" << false;
        QTest::newRow("no extension") << "aab" << false;
        QTest::newRow("dot only") << "app." << false;
    }

    void extensionTest() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        AppModel model(noInstall());
        startUp(model);
        const QString path = bundle(name, QStringLiteral("com.example.app"));
        model.intake()->takeIn(QUrl::fromLocalFile(path));
        if (accepted) {
            QVERIFY(!model.message());
            QTRY_COMPARE(model.items().size(), 1);
        } else {
            QCOMPARE(model.message(),
                     std::optional<QString>(QStringLiteral("Ce fichier n'est pas un .aab")));
            QTest::qWait(100);
            QVERIFY(model.items().isEmpty());
            QVERIFY(!QFile::exists(Storage::filePath()));
        }
    }

    void intakeMakesAReadyRowAtTheFrontAndSaves() {
        AppModel model(noInstall());
        startUp(model);
        QAbstractItemModelTester tester(model.itemsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filteredTester(
            model.filteredItemsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(model.itemsModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model.itemsModel(), &QAbstractItemModel::rowsInserted);

        const QString first =
            bundle(QStringLiteral("first.aab"), QStringLiteral("com.example.first"));
        model.intake()->takeIn(QUrl::fromLocalFile(first));
        QTRY_COMPARE(model.items().size(), 1);
        const QString second =
            bundle(QStringLiteral("second.aab"), QStringLiteral("com.example.second"), std::nullopt,
                   std::nullopt);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        model.intake()->takeIn(QUrl::fromLocalFile(second));
        QTRY_COMPARE(model.items().size(), 2);

        const BuildItem row = model.items().at(0);
        QCOMPARE(row.packageName, QStringLiteral("com.example.second"));
        QCOMPARE(row.filePath, second);
        QCOMPARE(row.track, QStringLiteral("internal"));
        QCOMPARE(row.status, BuildItem::Status::ready);
        QVERIFY(!row.appName);
        QVERIFY(!row.versionCode); // a bundle without versionCode still becomes a row
        QVERIFY(!row.versionName);
        QVERIFY(!row.detail);
        QVERIFY(row.date >= before && row.date <= QDateTime::currentDateTimeUtc());
        QCOMPARE(model.items().at(1).versionCode, std::optional<qint64>(42));
        QCOMPARE(model.items().at(1).versionName, std::optional<QString>(QStringLiteral("1.2")));

        // Rows come in as insertions, never as a reset of the list.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserts.size(), 2);
        const QJsonArray saved = savedRows(model);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0).toObject().value("packageName").toString(),
                 QStringLiteral("com.example.second"));
    }

    void failedInspectionShowsItsMessage() {
        AppModel model(noInstall());
        startUp(model);
        const QString path = m_files.filePath(QStringLiteral("not-a-zip.aab"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("version https://git-lfs.github.com/spec/v1\n");
        file.close();
        model.intake()->takeIn(QUrl::fromLocalFile(path));
        QTRY_VERIFY(model.message().has_value());
        QVERIFY(model.message()->startsWith(QStringLiteral("Décompression impossible (")));
        QVERIFY(model.items().isEmpty());
        QVERIFY(!QFile::exists(Storage::filePath()));
    }

    void refusedThenAcceptedClearsTheMessage() {
        AppModel model(noInstall());
        startUp(model);
        model.intake()->takeIn(QUrl::fromLocalFile(m_files.filePath(QStringLiteral("x.apk"))));
        QVERIFY(model.message());
        model.intake()->takeIn(QUrl::fromLocalFile(
            bundle(QStringLiteral("ok.aab"), QStringLiteral("com.example.ok"))));
        QVERIFY(!model.message());
        QTRY_COMPARE(model.items().size(), 1);
        QVERIFY(!model.message());
    }

    void sameBundleTwiceGivesTwoRowsAndOnePackage() {
        AppModel model(noInstall());
        startUp(model);
        const QUrl url = QUrl::fromLocalFile(
            bundle(QStringLiteral("twice.aab"), QStringLiteral("com.example.twice")));
        model.intake()->takeIn(url);
        model.intake()->takeIn(url);
        QTRY_COMPARE(model.items().size(), 2);
        QVERIFY(model.items().at(0).id != model.items().at(1).id);
        QCOMPARE(model.packageListModel()->names(), QStringList{QStringLiteral("com.example.twice")});
    }

    void packagesAndFilter() {
        AppModel model(noInstall());
        startUp(model);
        for (const QString &package : {QStringLiteral("com.b.app"), QStringLiteral("com.a.app"),
                                       QStringLiteral("com.b.app"), QStringLiteral("Com.z.app")}) {
            const int before = model.items().size();
            model.intake()->takeIn(
                QUrl::fromLocalFile(bundle(package + QStringLiteral(".aab"), package)));
            QTRY_COMPARE(model.items().size(), before + 1);
        }
        // Byte order: upper-case letters before lower-case ones.
        QCOMPARE(model.packageListModel()->names(),
                 (QStringList{QStringLiteral("Com.z.app"), QStringLiteral("com.a.app"),
                              QStringLiteral("com.b.app")}));

        QAbstractItemModelTester tester(model.filteredItemsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFilterPackage(QStringLiteral("com.b.app"));
        QCOMPARE(model.filteredItemsModel()->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(model.filteredItemsModel()
                         ->data(model.filteredItemsModel()->index(row, 0),
                                BuildListModel::PackageNameRole)
                         .toString(),
                     QStringLiteral("com.b.app"));

        model.setFilterPackage(QStringLiteral("com.none"));
        QCOMPARE(model.filteredItemsModel()->rowCount(), 0);
        QCOMPARE(model.items().size(), 4);

        model.setFilterPackage(std::nullopt);
        QCOMPARE(model.filteredItemsModel()->rowCount(), 4);
    }

    void removeTakesTheRowOutAndSaves() {
        AppModel model(noInstall());
        startUp(model);
        QAbstractItemModelTester tester(model.itemsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString &name :
             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            const int before = model.items().size();
            model.intake()->takeIn(QUrl::fromLocalFile(
                bundle(name + QStringLiteral(".aab"), QStringLiteral("com.example.") + name)));
            QTRY_COMPARE(model.items().size(), before + 1);
        }
        const QList<BuildItem> rows = model.items();
        QSignalSpy removals(model.itemsModel(), &QAbstractItemModel::rowsRemoved);
        model.remove(rows.at(1));
        QCOMPARE(removals.size(), 1);
        QCOMPARE(model.items(), (QList<BuildItem>{rows.at(0), rows.at(2)}));
        QCOMPARE(savedRows(model).size(), 2);

        // A history removed from under the window comes back whole with its next change.
        QFile::remove(Storage::filePath());
        model.remove(rows.at(1));
        QCOMPARE(model.items().size(), 2);
        QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));
        QVERIFY(!QFile::exists(Storage::filePath()));
        BuildItem changed = rows.at(2);
        changed.status = BuildItem::Status::sent;
        model.takeInFinishedRow(changed);
        QTRY_COMPARE(Storage::read(), model.items());
        QCOMPARE(model.items().size(), 2);

        model.remove(rows.at(0).id.toString());
        model.remove(rows.at(2));
        QVERIFY(model.items().isEmpty());
        QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));
        QFile file(Storage::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).array().size(), 0);
    }

    void restartShowsTheSameRows() {
        QList<BuildItem> before;
        {
            AppModel model(noInstall());
            startUp(model);
            for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")}) {
                const int count = model.items().size();
                model.intake()->takeIn(QUrl::fromLocalFile(
                    bundle(name + QStringLiteral(".aab"), QStringLiteral("com.example.") + name)));
                QTRY_COMPARE(model.items().size(), count + 1);
            }
            before = model.items();
        }
        AppModel restarted(noInstall());
        startUp(restarted);
        QCOMPARE(restarted.items(), before);
    }

    // Rows a command-line send hands over: a finished row replaces the row of its id or comes in
    // at the top, and is saved; a row still under way is not taken.
    void finishedRowsFromTheCommandLine() {
        AppModel model(noInstall());
        startUp(model);
        model.intake()->takeIn(QUrl::fromLocalFile(
            bundle(QStringLiteral("a.aab"), QStringLiteral("com.example.shown"))));
        QTRY_COMPARE(model.items().size(), 1);
        const BuildItem shown = model.items().at(0);

        BuildItem sent = shown;
        sent.status = BuildItem::Status::sent;
        sent.track = QStringLiteral("beta");
        model.takeInFinishedRow(sent);
        QCOMPARE(model.items(), QList<BuildItem>{sent});

        BuildItem other = shown;
        other.id = QUuid::createUuid();
        other.packageName = QStringLiteral("com.example.other");
        other.status = BuildItem::Status::failed;
        other.detail = QStringLiteral("Envoi interrompu");
        model.takeInFinishedRow(other);
        QCOMPARE(model.items(), (QList<BuildItem>{other, sent}));

        for (const BuildItem::Status status :
             {BuildItem::Status::uploading, BuildItem::Status::ready}) {
            BuildItem unfinished = sent;
            unfinished.status = status;
            model.takeInFinishedRow(unfinished);
        }
        QCOMPARE(model.items(), (QList<BuildItem>{other, sent}));
        QCOMPARE(savedRows(model).size(), 2);
        QCOMPARE(savedRows(model).at(1).toObject().value("status").toString(),
                 QStringLiteral("sent"));
    }

    void uploadingRowComesBackFailed() {
        BuildItem row;
        row.id = QUuid::createUuid();
        row.packageName = QStringLiteral("com.example.cut");
        row.filePath = QStringLiteral("/nowhere/app.aab");
        row.track = QStringLiteral("beta");
        row.status = BuildItem::Status::uploading;
        row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
        Storage::save({row});

        AppModel model(noInstall());

        startUp(model);
        QCOMPARE(model.items().size(), 1);
        QCOMPARE(model.items().at(0).status, BuildItem::Status::failed);
        QCOMPARE(model.items().at(0).detail,
                 std::optional<QString>(QStringLiteral("Envoi interrompu")));
        QCOMPARE(model.items().at(0).date, row.date);
        // The repair is saved at once, so that the file says what the window shows.
        QTRY_COMPARE(Storage::read(), model.items());
        QFile file(Storage::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).array().at(0).toObject();
        QCOMPARE(saved.value("status").toString(), QStringLiteral("failed"));
        QCOMPARE(saved.value("detail").toString(), QStringLiteral("Envoi interrompu"));
    }

    // The history is read off the interface thread and goes into the list piece by piece; what
    // comes in meanwhile is neither lost nor saved over it: files taken in go above the history,
    // a row from the command line replaces the history's row of its id, a row removed while the
    // rest is still coming stays removed, and everything is saved once the history is in.
    void changesWhileTheHistoryIsReadKeepIt() {
        QList<BuildItem> history;
        for (int i = 0; i < 12000; ++i) {
            BuildItem row;
            row.id = QUuid::createUuid();
            row.packageName = QStringLiteral("com.example.old%1").arg(i % 7);
            row.filePath = QStringLiteral("/nowhere/app%1.aab").arg(i);
            row.track = QStringLiteral("beta");
            row.status = BuildItem::Status::sent;
            row.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
            history.append(row);
        }
        QVERIFY(!Storage::save(history));

        AppModel model(noInstall());
        const QString fresh = bundle(QStringLiteral("fresh.aab"), QStringLiteral("com.example.new"));
        model.start();
        // The reading's end is delivered by the event loop, which has not run yet.
        QVERIFY(model.isLoadingHistory());
        QVERIFY(model.items().isEmpty());
        BuildItem handed = history.at(1);
        handed.status = BuildItem::Status::failed;
        handed.detail = QStringLiteral("Refusé");
        model.takeInFinishedRow(handed);
        model.intake()->takeIn(QUrl::fromLocalFile(fresh));
        // At the first piece shown, the rest still to come, a row of the history is removed.
        int piecesSeen = 0;
        connect(&model, &AppModel::itemsChanged, this, [&] {
            if (!model.isLoadingHistory() || model.itemsModel()->indexOf(history.at(0).id) < 0)
                return;
            if (piecesSeen++ == 0) {
                QVERIFY(model.items().size() < history.size());
                model.remove(history.at(3).id.toString());
            }
        });

        QTRY_VERIFY(!model.isLoadingHistory());
        QVERIFY(piecesSeen > 2);
        QTRY_COMPARE(model.items().size(), history.size());
        QCOMPARE(model.items().at(0).packageName, QStringLiteral("com.example.new"));
        QList<BuildItem> expected = history;
        expected[1] = handed;
        expected.removeAt(3);
        QCOMPARE(model.items().mid(1), expected);
        QCOMPARE(model.packageListModel()->names().size(), 8);
        QTRY_COMPARE(Storage::read(), model.items());
    }

    // The history goes into the list in pieces of 500, then 5,000 rows: whatever its length
    // around those edges, every row comes in, once, in the file's order.
    void historyLoadsWhole_data() {
        QTest::addColumn<int>("rows");
        for (const int rows : {1, 500, 501, 5500, 5501, 10501})
            QTest::newRow(qPrintable(QString::number(rows))) << rows;
    }

    void historyLoadsWhole() {
        QFETCH(int, rows);
        const QList<BuildItem> history = numberedHistory(rows);
        QVERIFY(!Storage::save(history));
        AppModel model(noInstall());
        startUp(model);
        QCOMPARE(model.itemCount(), rows);
        QCOMPARE(model.items(), history);
    }

    // One change made while the history is still coming in, and nothing after it: the change is
    // on disk all the same, and a restart shows it.
    void loneChangeWhileLoadingIsSaved() {
        const QList<BuildItem> history = numberedHistory(5501);
        QVERIFY(!Storage::save(history));
        {
            AppModel model(noInstall());
            bool removed = false;
            connect(&model, &AppModel::itemsChanged, this, [&] {
                if (removed || !model.isLoadingHistory() || model.itemCount() == 0)
                    return;
                removed = true;
                model.remove(history.at(1).id.toString());
            });
            startUp(model);
            QVERIFY(removed);
            QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));
        }
        QList<BuildItem> expected = history;
        expected.removeAt(1);
        QCOMPARE(Storage::read(), expected);
    }

    void tenIntakesAtOnceLandInTheOrderGiven() {
        AppModel model(noInstall());
        startUp(model);
        QAbstractItemModelTester tester(model.itemsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QUrl> urls;
        for (int i = 0; i < 10; ++i) {
            urls.append(
                QUrl::fromLocalFile(bundle(QStringLiteral("batch%1.aab").arg(i),
                                           QStringLiteral("com.example.batch%1").arg(i), i)));
        }
        model.intake()->takeIn(urls.mid(0, 6));
        // A later batch, given while the first is still being inspected, comes above it.
        model.intake()->takeIn(urls.mid(6));
        QTRY_COMPARE(model.items().size(), 10);
        // Newest batch first; within a batch, the order given.
        const QList<int> order = {6, 7, 8, 9, 0, 1, 2, 3, 4, 5};
        for (int row = 0; row < 10; ++row)
            QCOMPARE(model.items().at(row).packageName,
                     QStringLiteral("com.example.batch%1").arg(order.at(row)));
        QCOMPARE(savedRows(model).size(), 10);
    }

    void aBurstOfFilesIsOneInsertionAndOneSave() {
        const QList<BuildItem> history = numberedHistory(40);
        QVERIFY(!Storage::save(history));
        AppModel model(noInstall());
        startUp(model);
        QTRY_COMPARE(model.items().size(), history.size());
        QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));
        QAbstractItemModelTester tester(model.itemsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QUrl> urls;
        for (int i = 0; i < 12; ++i)
            urls.append(
                QUrl::fromLocalFile(bundle(QStringLiteral("burst%1.aab").arg(i),
                                           QStringLiteral("com.example.burst%1").arg(i), i)));
        SaveCounter saves(Storage::folderPath());
        QVERIFY(saves.isWatching());
        QSignalSpy inserts(model.itemsModel(), &QAbstractItemModel::rowsInserted);

        model.intake()->takeIn(urls);
        // Every inspection ended before the interface thread takes any of them in.
        QVERIFY(model.intake()->waitUntilInspected(std::chrono::seconds(60)));
        QTRY_VERIFY(!model.intake()->isBusy());
        QVERIFY(model.waitUntilSaved(std::chrono::seconds(10)));

        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts.at(0).at(1).toInt(), 0);
        QCOMPARE(inserts.at(0).at(2).toInt(), 11);
        QCOMPARE(saves.count(), 1);
        for (int row = 0; row < 12; ++row)
            QCOMPARE(model.items().at(row).packageName,
                     QStringLiteral("com.example.burst%1").arg(row));
        QCOMPARE(model.items().mid(12), history);
        QCOMPARE(Storage::read(), model.items());
    }

    void filePickerIsAskedOfTheWindow() {
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy requests(model.intake(), &IntakeController::filePickerRequested);
        model.intake()->openFilePicker();
        QCOMPARE(requests.size(), 1);
        QVERIFY(model.items().isEmpty());
        QVERIFY(!model.message());
    }
};

QTEST_MAIN(TestAppModel)
#include "tst_appmodel.moc"
