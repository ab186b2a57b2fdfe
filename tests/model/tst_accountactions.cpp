// The model's account and update actions: sign-in through a played browser, update checks and
// the installation's outcome, each reported through the model's flags and message line.
#include "appmodel.h"
#include "consentingbrowser.h"
#include "fakeoauth.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "startup.h"
#include "storedsecrets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <unistd.h>

// Plays the user's browser: loads the authorization page, then follows its redirect to the
// program's loopback address.
class TestAccountActions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    ConsentingBrowser m_browser;
    QByteArray m_feed;

    static bool listens(const QUrl &address) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(address.port()));
        return socket.waitForConnected(1000);
    }

    static Updater::InstallTarget noInstall() {
        return {std::nullopt, [] {}};
    }

    void serveFeed(const QString &version, const QString &sha256 = QStringLiteral("00")) {
        m_feed = QJsonDocument(
                     QJsonObject{{"version", version},
                                 {"url", m_server->url(QStringLiteral("/update.zip")).toString()},
                                 {"sha256", sha256},
                                 {"notes", "Notes"}})
                     .toJson();
    }

private Q_SLOTS:
    void initTestCase() {
    }

    void init() {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                              QStringLiteral("client-secret"));
        m_server->route("GET", QStringLiteral("/latest.json"), [this](const FakeRequest &) {
            return FakeResponse::text(200, "application/json", m_feed);
        });
        m_server->route("GET", QStringLiteral("/update.zip"), [](const FakeRequest &) {
            return FakeResponse::text(200, "application/zip", "not the archive");
        });
        m_oauth->becomeGoogleForThisProcess();
        qputenv("VANTROVE_UPDATE_FEED_URL",
                m_server->url(QStringLiteral("/latest.json")).toEncoded());
        serveFeed(Updater::currentVersion());
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        StoredSecrets::remove(GoogleAuth::instance().emailAccount);
        m_browser.opened.clear();
        m_browser.neverComesBack = false;
    }

    void cleanup() {
        m_oauth.reset();
        m_server.reset();
    }

    void signInSucceeds() {
        m_oauth->setEmail(QStringLiteral("dev@example.com"));
        AppModel model(noInstall());
        startUp(model);
        QVERIFY(!model.account()->isSignedIn());
        model.account()->signIn();
        QVERIFY(model.account()->isAuthenticating());
        model.account()->signIn(); // a second press while the first runs does nothing
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QVERIFY(!model.message());
        QCOMPARE(model.account()->accountText(), QStringLiteral("dev@example.com"));
        QCOMPARE(m_browser.opened.size(), 1);
        QVERIFY(StoredSecrets::get(GoogleAuth::instance().refreshAccount));
    }

    // The browser never comes back: "Annuler" ends the attempt at once and quietly, its
    // listener closes, and the next sign-in is a fresh attempt that succeeds.
    // No browser can be started (the offscreen platform opens none once no handler is set):
    // the attempt shows the consent page's address at once and keeps listening, so that the
    // address opened by hand still signs in; a cancel takes the address away.
    void browserThatCannotOpenShowsTheAddress() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        const auto restoreBrowser = qScopeGuard([this] {
            QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        });
        AppModel model(noInstall());
        startUp(model);

        model.account()->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->signInAddress().isEmpty(), 10000);
        QVERIFY(model.account()->isAuthenticating());
        QVERIFY(!model.message());
        const QUrl address(model.account()->signInAddress(), QUrl::StrictMode);
        QCOMPARE(address.adjusted(QUrl::RemoveQuery), m_oauth->authUrl());
        model.account()->cancelSignIn();
        QCOMPARE(model.account()->signInAddress(), QString());

        model.account()->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->signInAddress().isEmpty(), 10000);
        FakeOAuth::consent(QUrl(model.account()->signInAddress(), QUrl::StrictMode));
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QCOMPARE(model.account()->signInAddress(), QString());
        QCOMPARE(m_browser.opened.size(), 0);
    }

    // A browser that opens without showing the page (xdg-open succeeding with nothing behind
    // it), and junk from another local user on the listener meanwhile: within a few seconds the
    // address is offered, the junk is refused and changes nothing, and the address opened by
    // hand signs in.
    void silentBrowserAndOtherUsersJunk() {
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy messages(&model, &AppModel::messageChanged);
        m_browser.neverComesBack = true;
        model.account()->signIn();
        QTRY_COMPARE(m_browser.opened.size(), 1);
        const QUrl authorization = m_browser.opened.last();
        QCOMPARE(model.account()->signInAddress(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->signInAddress().isEmpty(), 10000);
        QCOMPARE(QUrl(model.account()->signInAddress(), QUrl::StrictMode), authorization);
        QVERIFY(model.account()->isAuthenticating());

        const QUrl redirect(QUrlQuery(authorization)
                                .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        const QString base = redirect.toString();
        QStringList prefix;
        if (geteuid() == 0)
            prefix = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                      QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        for (const QString &target :
             {QStringLiteral("/favicon.ico"), QStringLiteral("/?state=guess&code=4/x"),
              QStringLiteral("/?error=access_denied&state=guess")}) {
            QStringList command = prefix + QStringList{QStringLiteral("curl"), QStringLiteral("-s"),
                                                       QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                       QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                                                       QStringLiteral("--max-time"), QStringLiteral("10"),
                                                       base + target};
            QProcess curl;
            curl.start(command.takeFirst(), command);
            QTRY_COMPARE_WITH_TIMEOUT(curl.state(), QProcess::NotRunning, 15000);
            QCOMPARE(curl.readAllStandardOutput(), QByteArray("400"));
        }
        QVERIFY(model.account()->isAuthenticating());
        QCOMPARE(messages.count(), 0);

        FakeOAuth::consent(QUrl(model.account()->signInAddress(), QUrl::StrictMode));
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QVERIFY(!model.message());
        QCOMPARE(model.account()->signInAddress(), QString());
    }

    // The window's browser is xdg-open: one that exits 3 (installed, no browser behind it)
    // shows the address as soon as it has ended, well before the few seconds given to a
    // browser that shows nothing, and the sign-in stays open for it.
    void xdgOpenWithoutBrowserShowsTheAddress() {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile fake(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });

        AppModel model(noInstall());
        startUp(model);
        model.account()->useDesktopBrowser();
        QElapsedTimer clock;
        clock.start();
        model.account()->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->signInAddress().isEmpty(), 10000);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(model.account()->isAuthenticating());
        QVERIFY(!model.message());
        QCOMPARE(m_browser.opened.size(), 0);

        FakeOAuth::consent(QUrl(model.account()->signInAddress(), QUrl::StrictMode));
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QCOMPARE(model.account()->signInAddress(), QString());
    }

    void cancelledSignInCanBeRetried() {
        m_oauth->setEmail(QStringLiteral("dev@example.com"));
        AppModel model(noInstall());
        startUp(model);
        QSignalSpy messages(&model, &AppModel::messageChanged);
        m_browser.neverComesBack = true;
        model.account()->signIn();
        QTRY_COMPARE(m_browser.opened.size(), 1);
        const QUrl abandoned(
            QUrlQuery(m_browser.opened.last())
                .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QVERIFY(abandoned.port() > 0);
        const QString firstState =
            QUrlQuery(m_browser.opened.last()).queryItemValue(QStringLiteral("state"));

        model.account()->cancelSignIn();
        QVERIFY(!model.account()->isAuthenticating());
        QTRY_VERIFY(!listens(abandoned));
        model.account()->cancelSignIn(); // harmless when nothing runs

        m_browser.neverComesBack = false;
        model.account()->signIn();
        QVERIFY(model.account()->isAuthenticating());
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QCOMPARE(model.account()->accountText(), QStringLiteral("dev@example.com"));
        QCOMPARE(m_browser.opened.size(), 2);
        QVERIFY(QUrlQuery(m_browser.opened.last()).queryItemValue(QStringLiteral("state")) != firstState);
        QCOMPARE(messages.count(), 0);
        QVERIFY(!model.message());
    }

    // A redirect that comes in after the cancel changes nothing.
    void lateRedirectAfterCancelIsIgnored() {
        AppModel model(noInstall());
        startUp(model);
        m_browser.neverComesBack = true;
        model.account()->signIn();
        QTRY_COMPARE(m_browser.opened.size(), 1);
        const QUrl authorization = m_browser.opened.last();
        model.account()->cancelSignIn();
        m_browser.neverComesBack = false;
        m_browser.open(authorization);
        QTest::qWait(500);
        QVERIFY(!model.account()->isSignedIn());
        QVERIFY(!model.account()->isAuthenticating());
        QVERIFY(!model.message());
        QCOMPARE(StoredSecrets::get(GoogleAuth::instance().refreshAccount), std::nullopt);
    }

    void refusedConsentIsReported() {
        m_oauth->setDecision(FakeOAuth::Decision::deny);
        AppModel model(noInstall());
        startUp(model);
        model.account()->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(!model.account()->isSignedIn());
        QCOMPARE(model.message(),
                 std::optional<QString>(QStringLiteral(
                     "Connexion échouée : l'accès a été refusé sur la page de Google ; "
                     "reconnecte-toi et accepte l'accès demandé, avec un compte qui a accès à la "
                     "Play Console. (Google : « access_denied »)")));
        QVERIFY(!StoredSecrets::get(GoogleAuth::instance().refreshAccount));
    }

    void startupCheckOffersANewerVersionSilently() {
        serveFeed(QStringLiteral("999.0"));
        AppModel model(noInstall());
        startUp(model);
        QTRY_VERIFY_WITH_TIMEOUT(model.updates()->pendingUpdate().has_value(), 20000);
        QCOMPARE(model.updates()->pendingUpdate()->version, QStringLiteral("999.0"));
        QCOMPARE(model.updates()->pendingUpdate()->notes, std::optional<QString>(QStringLiteral("Notes")));
        QVERIFY(!model.message());

        // A later check that finds nothing newer keeps the offer.
        serveFeed(Updater::currentVersion());
        m_server->clearRequests();
        model.updates()->checkForUpdates(false);
        QTRY_VERIFY_WITH_TIMEOUT(model.message().has_value(), 20000);
        QVERIFY(model.updates()->pendingUpdate().has_value());
    }

    void manualCheckMessages_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("message");
        const QString upToDate = QStringLiteral("Vantrove est à jour (v") +
                                 Updater::currentVersion() + QStringLiteral(").");
        QTest::newRow("manual, up to date") << true << false << upToDate;
        QTest::newRow("manual, offline")
            << false << false
            << QStringLiteral("Vérification des mises à jour impossible. Connexion refusée par "
                              "127.0.0.1 : aucun service à cette adresse.");
        QTest::newRow("silent, up to date") << true << true << QString();
        QTest::newRow("silent, offline") << false << true << QString();
    }

    void manualCheckMessages() {
        QFETCH(bool, reachable);
        QFETCH(bool, silent);
        QFETCH(QString, message);
        if (!reachable)
            qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        AppModel model(noInstall());
        startUp(model);
        QTest::qWait(300); // let the start-up check end first
        QVERIFY(!model.message());
        m_server->clearRequests();
        model.updates()->checkForUpdates(silent);
        if (message.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(!model.message());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(model.message(), std::optional<QString>(message), 20000);
        }
        QVERIFY(!model.updates()->pendingUpdate());
    }

    void installWithoutOfferDoesNothing() {
        AppModel model(noInstall());
        startUp(model);
        model.updates()->installUpdate();
        QVERIFY(!model.updates()->isUpdating());
        QVERIFY(!model.message());
    }

    void failedInstallKeepsTheOffer() {
        serveFeed(QStringLiteral("999.0"),
                  QString::fromLatin1(
                      QCryptographicHash::hash("other bytes", QCryptographicHash::Sha256).toHex()));
        const QString home = QDir::tempPath() + QStringLiteral("/apps/Vantrove.app");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/bin")));
        bool quit = false;
        AppModel model(Updater::InstallTarget{home, [&quit] { quit = true; }});
        startUp(model);
        QTRY_VERIFY_WITH_TIMEOUT(model.updates()->pendingUpdate().has_value(), 20000);
        m_server->clearRequests();
        model.updates()->installUpdate();
        QVERIFY(model.updates()->isUpdating());
        model.updates()->installUpdate(); // pressed twice: one installation
        QTRY_VERIFY_WITH_TIMEOUT(!model.updates()->isUpdating(), 20000);
        QCOMPARE(model.message(),
                 std::optional<QString>(QStringLiteral(
                     "Mise à jour échouée : Somme de contrôle invalide (archive corrompue)")));
        QVERIFY(model.updates()->pendingUpdate().has_value());
        QVERIFY(!quit);
        int downloads = 0;
        for (const FakeRequest &request : m_server->requests())
            downloads += request.path == QStringLiteral("/update.zip");
        QCOMPARE(downloads, 1);
        QVERIFY(QDir(home).exists());
    }

    void cancelledDownloadKeepsTheOfferQuietly() {
        serveFeed(QStringLiteral("999.0"));
        m_server->route("GET", QStringLiteral("/update.zip"), [](const FakeRequest &) {
            FakeResponse response =
                FakeResponse::text(200, "application/zip", QByteArray(1 << 20, 'x'));
            response.stallAfterBytes = 4096;
            return response;
        });
        const QString home = QDir::tempPath() + QStringLiteral("/cancel/Vantrove.app");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/bin")));
        bool quit = false;
        AppModel model(Updater::InstallTarget{home, [&quit] { quit = true; }});
        startUp(model);
        QTRY_VERIFY_WITH_TIMEOUT(model.updates()->pendingUpdate().has_value(), 20000);
        model.updates()->installUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(model.updates()->updateProgress() > 0, 20000);
        QVERIFY(model.updates()->updateProgress() < 1);
        model.updates()->cancelUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!model.updates()->isUpdating(), 20000);
        QVERIFY(!model.message());
        QVERIFY(model.updates()->pendingUpdate().has_value());
        QCOMPARE(model.updates()->updateProgress(), -1.0);
        QVERIFY(!quit);
        // Nothing of the attempt stays beside the install.
        QCOMPARE(QDir(home + QStringLiteral("/.."))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Vantrove.app")});
    }

    void failedSwapOfThePreviousRunIsShownOnce() {
        const QString log = Updater::swapLogPath();
        QVERIFY(QDir().mkpath(QFileInfo(log).path()));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("2026-12-16T10:00:00Z début : version 999.0\n"
                   "2026-12-16T10:00:01Z échec : le nouveau programme ne démarre pas\n");
        file.close();
        {
            AppModel model(noInstall());
            startUp(model);
            QTRY_COMPARE_WITH_TIMEOUT(
                model.message(),
                std::optional<QString>(
                    QStringLiteral("Mise à jour échouée : le nouveau programme ne démarre pas")),
                20000);
        }
        AppModel again(noInstall());
        startUp(again);
        QTest::qWait(300);
        QVERIFY(!again.message());
    }

    void installOutsideABundleIsRefused() {
        serveFeed(QStringLiteral("999.0"));
        AppModel model(noInstall());
        startUp(model);
        QTRY_VERIFY_WITH_TIMEOUT(model.updates()->pendingUpdate().has_value(), 20000);
        m_server->clearRequests();
        model.updates()->installUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!model.updates()->isUpdating(), 20000);
        QVERIFY(model.message());
        QVERIFY(model.message()->startsWith(QStringLiteral("Mise à jour échouée : ")));
        QVERIFY(m_server->requests().isEmpty());
    }
};

QTEST_MAIN(TestAccountActions)
#include "tst_accountactions.moc"
