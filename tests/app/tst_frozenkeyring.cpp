// A credential store that does not answer (the keyring daemon stopped with SIGSTOP inside the
// private session bus) never stops the interface thread: a timer on it is never more than
// 100 ms late through start-up, sign-in, send and sign-out, and once the keyring runs again
// the waiting work completes.
#include "aabbuilder.h"
#include "appmodel.h"
#include "consentingbrowser.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "http.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString accessToken = QStringLiteral("play-access-token");

// Measures how late a 10 ms timer on this thread fires, for as long as it lives.
class LatenessProbe : public QObject {
public:
    LatenessProbe() {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_worst = std::max(m_worst, now - m_last - 10);
            m_last = now;
        });
        m_timer.start();
    }
    [[nodiscard]] qint64 worst() const { return m_worst; }
    void reset() {
        m_worst = 0;
        m_last = m_clock.elapsed();
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// The keyring daemon of this session, found through the bus rather than by name so that no
// other session's daemon is touched; resumed whatever happens.
class KeyringDaemon {
public:
    KeyringDaemon() {
        const auto reply = QDBusConnection::sessionBus().interface()->servicePid(
            QStringLiteral("org.freedesktop.secrets"));
        if (reply.isValid())
            m_pid = pid_t(reply.value());
    }
    ~KeyringDaemon() { resume(); }
    [[nodiscard]] bool found() const { return m_pid > 0; }
    void stop() { ::kill(m_pid, SIGSTOP); }
    void resume() {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }

private:
    pid_t m_pid = 0;
};

} // namespace

class TestFrozenKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interfaceKeepsTurningWhileTheKeyringIsStopped() {
        KeyringDaemon daemon;
        QVERIFY2(daemon.found(), "run under tests/with-private-keyring.sh");

        FakeServer server;
        QVERIFY(server.listen());
        FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
        oauth.addRefreshToken(QStringLiteral("1//refresh"));
        oauth.setEmail(QStringLiteral("dev@example.com"));
        oauth.setTokenOverride(FakeResponse::json(200, QJsonObject{{"access_token", accessToken},
                                                                   {"refresh_token", "1//refresh"},
                                                                   {"expires_in", 3599}}));
        FakePlay play(server);
        play.setExpectedToken(accessToken);
        play.addApp(package);
        play.setVersionCode(57);
        oauth.becomeGoogleForThisProcess();
        play.becomePlayForThisProcess();
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        const ConsentingBrowser browser;
        StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
        QTemporaryDir files;
        const QString bundle = AabBuilder::writeBundle(files.filePath(QStringLiteral("app.aab")),
                                                       package, 3, QStringLiteral("1.0"));

        LatenessProbe probe;
        AppModel model(Updater::InstallTarget{std::nullopt, [] {}});

        // Start-up: the window's model comes up; the account stays unknown, not signed out.
        daemon.stop();
        probe.reset();
        model.start();
        model.intake()->takeIn(QUrl::fromLocalFile(bundle));
        QTRY_COMPARE(model.items().size(), 1);
        QTest::qWait(1000);
        QVERIFY(!model.account()->isAccountKnown());
        // A short wait says nothing; a longer one says that the keyring is being waited for
        // (its password dialog may be behind the window).
        QVERIFY(!model.account()->isWaitingForStore());
        QTRY_VERIFY_WITH_TIMEOUT(model.account()->isWaitingForStore(), 5000);
        qInfo("timer at most %lld ms late", probe.worst());
        QVERIFY2(probe.worst() <= 100, qPrintable(QString::number(probe.worst())));
        daemon.resume();
        QTRY_VERIFY_WITH_TIMEOUT(model.account()->isAccountKnown(), 10000);
        QVERIFY(model.account()->isSignedIn());
        QVERIFY(!model.account()->isWaitingForStore());

        // Send: the row waits at "Préparation…" while the keyring does not answer.
        daemon.stop();
        probe.reset();
        const BuildItem item = model.items().first();
        model.sending()->send(item.id);
        QTest::qWait(1000);
        QCOMPARE(model.itemsModel()->progress().value(item.id), QStringLiteral("Préparation…"));
        QCOMPARE(model.items().first().status, BuildItem::Status::uploading);

        // Sign-in, while the send still waits: the store is asked before the browser opens,
        // and the attempt waits for it, saying so after a while.
        model.account()->signIn();
        QTest::qWait(1000);
        QVERIFY(model.account()->isAuthenticating());
        QTRY_VERIFY_WITH_TIMEOUT(model.account()->isWaitingForStore(), 5000);
        QCOMPARE(browser.opened.size(), 0);
        qInfo("timer at most %lld ms late", probe.worst());
        QVERIFY2(probe.worst() <= 100, qPrintable(QString::number(probe.worst())));

        daemon.resume();
        QTRY_COMPARE_WITH_TIMEOUT(model.items().first().status, BuildItem::Status::sent, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), 20000);
        QVERIFY(model.account()->isSignedIn());
        QVERIFY(!model.message());
        QVERIFY(!model.account()->accountText().isEmpty());
        QCOMPARE(browser.opened.size(), 1);
        QVERIFY(!model.account()->isWaitingForStore());

        // Sign-out: shown at once; the items go when the keyring answers.
        daemon.stop();
        probe.reset();
        model.account()->signOut();
        QVERIFY(!model.account()->isSignedIn());
        QTest::qWait(1000);
        qInfo("timer at most %lld ms late", probe.worst());
        QVERIFY2(probe.worst() <= 100, qPrintable(QString::number(probe.worst())));
        daemon.resume();
        QTRY_COMPARE_WITH_TIMEOUT(StoredSecrets::get(GoogleAuth::instance().refreshAccount),
                                  std::nullopt, 10000);
        QCOMPARE(StoredSecrets::get(GoogleAuth::instance().emailAccount), std::nullopt);
        QVERIFY(!model.message());
    }
};

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    TestFrozenKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frozenkeyring.moc"
