// The window's update check and offer, on the real scene, against a feed served on loopback: a
// check asked from the menu says why it failed, the start-up check asks the feed once and says
// nothing when it fails, and an offer whose installation was refused no longer offers
// "Installer".
#include "appmodel.h"
#include "fakeserver.h"
#include "mainwindow.h"
#include "updatecontroller.h"
#include "windowharness.h"

#include <QSignalSpy>
#include <QTest>

namespace {

int feedRequests(const FakeServer &server) {
    int count = 0;
    for (const FakeRequest &request : server.requests())
        count += request.path == QLatin1String("/latest.json") ? 1 : 0;
    return count;
}

FakeResponse feedAnswer(int status, const QByteArray &body) {
    FakeResponse answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

// The real window over a real model, started as the shell starts it, with the feed of the test
// (WindowHarness points its feed at a closed port).
class Scene {
public:
    Scene() {
        m_window.reset(createMainWindow(m_engine, m_model));
        m_model.start(AppModel::History::Read);
        if (!m_window)
            qFatal("the window scene did not load");
        m_window->resize(620, 680);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("the window was never exposed");
    }
    ~Scene() { m_window.reset(); }

    AppModel &model() { return m_model; }
    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }
    [[nodiscard]] QObject *find(const QString &name) const {
        return m_window->findChild<QObject *>(name);
    }
    [[nodiscard]] QQuickItem *item(const QString &name) const {
        return qobject_cast<QQuickItem *>(find(name));
    }
    [[nodiscard]] bool isShown(const QString &name) const {
        const QQuickItem *target = item(name);
        return target && target->isVisible();
    }
    void settle() const {
        for (int frame = 0; frame < 4; ++frame) {
            QCoreApplication::processEvents();
            m_window->requestUpdate();
            QTest::qWaitFor([] { return false; }, 30);
        }
    }

private:
    QQmlEngine m_engine;
    AppModel m_model;
    std::unique_ptr<QQuickWindow> m_window;
};

const QByteArray newerFeed = R"({"version": "99.0", "url": "https://exemple.fr/v.zip"})";

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuCheckSaysWhy_data();
    void menuCheckSaysWhy();
    void startAsksTheFeedOnceAndQuietly();
    void refusedInstallationIsNotOfferedAgain();

private:
    std::unique_ptr<FakeServer> m_server;
};

void TestUpdateCheck::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    qputenv("VANTROVE_UPDATE_FEED_URL", m_server->url("/latest.json").toEncoded());
}

void TestUpdateCheck::cleanup() {
    keepUpdateCheckLocal();
    m_server.reset();
}

void TestUpdateCheck::menuCheckSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why");
    QTest::newRow("feed unavailable")
        << 503 << QByteArray("<html>Service Unavailable</html>")
        << QStringLiteral("Le serveur des mises à jour est indisponible (HTTP 503)\u00a0: réessaie "
                          "plus tard.");
    QTest::newRow("a feed served as not found") << 404 << newerFeed
                                                << QStringLiteral("(HTTP 404)");
    QTest::newRow("a page that is no feed")
        << 200 << QByteArray(R"({"name": "x"})")
        << QStringLiteral("Flux de mise à jour illisible (champ «\u00a0version\u00a0» manquant)");
}

void TestUpdateCheck::menuCheckSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, why);
    m_server->route("GET", "/latest.json",
                    [status, body](const FakeRequest &) { return feedAnswer(status, body); });
    Scene harness;
    // The start-up check fails as well, and says nothing.
    QTRY_COMPARE(feedRequests(*m_server), 1);
    harness.settle();
    QVERIFY(!harness.model().message().has_value());

    auto *action =
        prop(harness.find(QStringLiteral("checkUpdatesItem")), "action").value<QObject *>();
    if (action)
        QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject *, nullptr));
    else
        harness.model().updates()->checkForUpdates(false);
    QTRY_VERIFY(harness.model().message().has_value());
    const QString text = *harness.model().message();
    QVERIFY2(text.startsWith(QStringLiteral("Vérification des mises à jour impossible. ")),
             qPrintable(text));
    QVERIFY2(text.contains(why), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("<")) && !text.contains(QLatin1String("Unavailable")),
             qPrintable(text));
    harness.settle();
    QCOMPARE(prop(harness.find(QStringLiteral("messageText")), "text").toString(), text);
    QVERIFY(!harness.isShown(QStringLiteral("updateBanner")));
}

// One request for the start: a check asked afterwards and answered is the second, and by then
// any other request of the start would have reached the same server before it.
void TestUpdateCheck::startAsksTheFeedOnceAndQuietly() {
    m_server->route("GET", "/latest.json",
                    [](const FakeRequest &) { return feedAnswer(200, newerFeed); });
    Scene harness;
    QTRY_VERIFY(harness.model().updates()->pendingUpdate().has_value());
    QCOMPARE(feedRequests(*m_server), 1);
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("updateBanner")));

    harness.model().updates()->dismissUpdate();
    harness.model().updates()->checkForUpdates(false);
    QTRY_VERIFY(harness.model().updates()->pendingUpdate().has_value());
    QCOMPARE(feedRequests(*m_server), 2);
}

// This test program runs from no Vantrove.app folder: its installation is refused before anything
// is downloaded, and trying again would meet the same refusal.
void TestUpdateCheck::refusedInstallationIsNotOfferedAgain() {
    m_server->route("GET", "/latest.json",
                    [](const FakeRequest &) { return feedAnswer(200, newerFeed); });
    Scene harness;
    UpdateController *updates = harness.model().updates();
    QTRY_VERIFY(updates->pendingUpdate().has_value());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("installButton")));
    QVERIFY(updates->canInstall());

    QSignalSpy changed(updates, &UpdateController::canInstallChanged);
    clickItem(harness.window(), harness.item(QStringLiteral("installButton")));
    // The window may ask first: the install is then started as the dialog's answer would.
    if (!updates->isUpdating() && updates->canInstall())
        updates->installUpdate();
    QTRY_VERIFY(harness.model().message().has_value());
    QVERIFY2(harness.model().message()->startsWith(QStringLiteral("Mise à jour échouée")),
             qPrintable(*harness.model().message()));
    QVERIFY(!updates->isUpdating());
    QVERIFY(!updates->canInstall());
    QCOMPARE(changed.count(), 1);
    harness.settle();
    // The offer stays, to be read and dismissed, without the control that would fail again.
    QVERIFY(harness.isShown(QStringLiteral("updateBanner")));
    QVERIFY(!harness.isShown(QStringLiteral("installButton")));
    QVERIFY(harness.isShown(QStringLiteral("dismissUpdateButton")));
    const int requestsBefore = m_server->requests().size();
    updates->installUpdate();
    harness.settle();
    QVERIFY(!updates->isUpdating());
    QCOMPARE(m_server->requests().size(), requestsBefore);

    // A newer offer is another version: it may be installed again.
    updates->setPendingUpdate(Updater::Manifest{QStringLiteral("99.1"),
                                                QStringLiteral("https://exemple.fr/w.zip"),
                                                std::nullopt, {}});
    QVERIFY(updates->canInstall());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("installButton")));
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
