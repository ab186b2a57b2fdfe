// Every panel, dialog, menu and banner of the window, in the real scene against the fake Google:
// opened, closed with its own control and with Escape where it takes it, the window resized to
// its narrowest and to a large size after each closing, then opened again. A popup whose
// content is taken down while it is closed must not leave a layout holding the items that went
// (the tracks panel did: "Fermer", one resize, and the window was gone).
#include "aabbuilder.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>
#include <optional>

namespace {

const QString package = QStringLiteral("com.example.live");
const QString token = QStringLiteral("play-access-token");

QJsonObject release(qint64 code, const QString &status, std::optional<double> fraction = {}) {
    QJsonObject object{{QStringLiteral("name"), QString::number(code / 10.0)},
                       {QStringLiteral("versionCodes"), QJsonArray{QString::number(code)}},
                       {QStringLiteral("status"), status}};
    if (fraction)
        object.insert(QStringLiteral("userFraction"), *fraction);
    return object;
}

} // namespace

class TestPanels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void openCloseResizeReopen_data();
    void openCloseResizeReopen();
    void sendGoesOnAcrossThePanel();

private:
    [[nodiscard]] QObject *findAny(const QString &name) const;
    [[nodiscard]] QQuickItem *itemAny(const QString &name) const {
        return qobject_cast<QQuickItem *>(findAny(name));
    }
    void click(const QString &name);
    void openRowMenu();
    // Opens the panel, dialog, menu or banner by the user's way to it; true once it is shown.
    void open(const QString &panel);
    [[nodiscard]] bool isOpen(const QString &panel) const;
    // The object whose "opened" (popups) or "visible" (banners) says it is shown.
    [[nodiscard]] QObject *shownObject(const QString &panel) const;
    void resizeAndCheck(QSize size);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<WindowHarness> m_harness;
    BrowserRecorder m_browser;
    std::optional<QCoro::Task<bool>> m_confirming;
};

void TestPanels::init() {
    // A binding that fails in our scene (a popup's content left made while closed) fails here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Vantrove/")));
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    keepUpdateCheckLocal();
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(QStringLiteral("1//refresh"));
    m_oauth->setTokenOverride(
        FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("En ligne")}});
    m_play->setPublishedTrack(package, QStringLiteral("production"),
                              QJsonArray{release(41, QStringLiteral("completed")),
                                         release(42, QStringLiteral("inProgress"), 0.1)});
    m_play->setPublishedTrack(package, QStringLiteral("beta"),
                              QJsonArray{release(40, QStringLiteral("completed"))});
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
}

void TestPanels::cleanup() {
    // A question still asked is answered before the window goes.
    if (m_harness)
        m_harness->model().preflight()->answerWarnings(false);
    m_confirming.reset();
    m_harness.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

QObject *TestPanels::findAny(const QString &name) const {
    if (QObject *found = m_harness->find(name))
        return found;
    return findInScene(m_harness->window()->contentItem(), name);
}

void TestPanels::click(const QString &name) {
    QQuickItem *target = itemAny(name);
    QVERIFY2(target && target->isVisible() && target->isEnabled(), qPrintable(name));
    m_harness->settle();
    clickItem(m_harness->window(), target);
}

void TestPanels::openRowMenu() {
    QQuickItem *row = m_harness->row(0);
    QVERIFY(row);
    clickItem(m_harness->window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    // The menu lays its entries out once shown.
    m_harness->settle();
}

QObject *TestPanels::shownObject(const QString &panel) const {
    if (panel == QLatin1String("rowMenu"))
        return WindowHarness::inRow(m_harness->row(0), panel);
    if (panel == QLatin1String("trackPicker"))
        return prop(findAny(panel), "popup").value<QObject *>();
    if (panel == QLatin1String("releaseActionsMenu")) {
        QObject *releaseItem = findAny(QStringLiteral("release_production_42"));
        return releaseItem ? releaseItem->findChild<QObject *>(panel) : nullptr;
    }
    return findAny(panel);
}

bool TestPanels::isOpen(const QString &panel) const {
    QObject *object = shownObject(panel);
    if (!object)
        return false;
    if (object->metaObject()->indexOfProperty("opened") >= 0)
        return object->property("opened").toBool();
    return qobject_cast<QQuickItem *>(object)->isVisible();
}

void TestPanels::open(const QString &panel) {
    AppModel &model = m_harness->model();
    if (panel == QLatin1String("tracksPanel")) {
        openRowMenu();
        click(QStringLiteral("tracksItem"));
        // The tracks as read: the panel's rows are what a closing takes down.
        QTRY_VERIFY2(findAny(QStringLiteral("release_production_42")),
                     qPrintable(model.tracksController()->error()));
    } else if (panel == QLatin1String("moveDialog") ||
               panel == QLatin1String("releaseActionsMenu")) {
        if (!isOpen(QStringLiteral("tracksPanel")))
            open(QStringLiteral("tracksPanel"));
        QTRY_VERIFY(!model.tracksController()->isLoading());
        QObject *releaseItem = findAny(QStringLiteral("release_production_42"));
        QVERIFY(releaseItem);
        m_harness->settle();
        clickItem(m_harness->window(),
                  releaseItem->findChild<QQuickItem *>(QStringLiteral("releaseActionsButton")));
        QTRY_VERIFY(isOpen(QStringLiteral("releaseActionsMenu")));
        if (panel == QLatin1String("moveDialog")) {
            m_harness->settle();
            clickItem(m_harness->window(),
                      releaseItem->findChild<QQuickItem *>(QStringLiteral("haltItem")));
        }
    } else if (panel == QLatin1String("releaseDialog")) {
        openRowMenu();
        click(QStringLiteral("releaseItem"));
    } else if (panel == QLatin1String("bundleDetailsDialog")) {
        openRowMenu();
        click(QStringLiteral("bundleDetailsItem"));
        // Read to the end, its lists of problems and warnings filled.
        QTRY_VERIFY(!model.preflight()->isReadingDetails());
        QTRY_VERIFY(findAny(QStringLiteral("subjectValue")));
        QTRY_VERIFY(prop(findAny(QStringLiteral("problemList")), "count").toInt() > 0);
    } else if (panel == QLatin1String("shareDialog")) {
        openRowMenu();
        click(QStringLiteral("shareItem"));
        // The bundle is unsigned: the dialog ends on the pre-flight's refusal, said in it.
        QTRY_VERIFY(!model.shareController()->error().isEmpty());
    } else if (panel == QLatin1String("preflightWarningsDialog")) {
        const QStringList warnings{QStringLiteral("Premier avertissement"),
                                   QStringLiteral("Second avertissement")};
        m_confirming.emplace(model.preflight()->confirm(model.items().at(0).id, warnings));
    } else if (panel == QLatin1String("oauthClientDialog")) {
        QMetaObject::invokeMethod(findAny(QStringLiteral("oauthClientItem")), "triggered");
    } else if (panel == QLatin1String("accessCheckDialog")) {
        // From the account menu; the check's lines are what a closing takes down.
        click(QStringLiteral("accountMenuButton"));
        QTRY_VERIFY(isOpen(QStringLiteral("accountMenu")));
        click(QStringLiteral("accessCheckItem"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.accessCheck()->isRunning(), 20000);
        QTRY_VERIFY(findAny(QStringLiteral("accessCheckLine4")));
    } else if (panel == QLatin1String("aboutDialog")) {
        QMetaObject::invokeMethod(findAny(QStringLiteral("aboutItem")), "triggered");
    } else if (panel == QLatin1String("quitDialog")) {
        QMetaObject::invokeMethod(findAny(panel), "open");
    } else if (panel == QLatin1String("rowMenu")) {
        openRowMenu();
    } else if (panel == QLatin1String("trackPicker")) {
        click(panel);
    } else if (panel == QLatin1String("updateBanner")) {
        model.updates()->setPendingUpdate(
            Updater::Manifest{QStringLiteral("2.0.1"), QStringLiteral("http://127.0.0.1:9/v.zip"),
                              std::nullopt, QStringLiteral("Corrections"), {}});
    } else if (panel == QLatin1String("messageBanner")) {
        model.intake()->takeIn(QUrl::fromLocalFile(m_data->filePath(QStringLiteral("x.txt"))));
    } else if (panel == QLatin1String("signInAddressBanner")) {
        // No browser can be started: the consent page's address is shown instead.
        click(QStringLiteral("signInButton"));
    } else {
        QFAIL(qPrintable(QStringLiteral("no way to open %1").arg(panel)));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(isOpen(panel), qPrintable(panel), 10000);
    m_harness->settle();
}

void TestPanels::resizeAndCheck(QSize size) {
    m_harness->window()->resize(size);
    m_harness->settle();
    QCOMPARE(m_harness->window()->size(), size);
    // The scene still lays out and answers: the header spans the new width, the row is there.
    QQuickItem *header = m_harness->item(QStringLiteral("header"));
    QVERIFY(header);
    QCOMPARE(header->width(), size.width() - 40.0);
    QVERIFY(m_harness->row(0));
}

void TestPanels::openCloseResizeReopen_data() {
    QTest::addColumn<QString>("panel");
    // The object named is clicked to close; "Escape" presses the key instead.
    QTest::addColumn<QString>("closer");

    QTest::newRow("tracks panel, Fermer") << "tracksPanel" << "closeTracksButton";
    QTest::newRow("tracks panel, Escape") << "tracksPanel" << "Escape";
    QTest::newRow("move confirmation, Annuler") << "moveDialog" << "cancelMoveButton";
    QTest::newRow("move confirmation, Escape") << "moveDialog" << "Escape";
    QTest::newRow("release actions menu, Escape") << "releaseActionsMenu" << "Escape";
    QTest::newRow("release dialog, Annuler") << "releaseDialog" << "cancelReleaseButton";
    QTest::newRow("release dialog, Enregistrer") << "releaseDialog" << "saveReleaseButton";
    QTest::newRow("release dialog, Escape") << "releaseDialog" << "Escape";
    QTest::newRow("bundle details, Fermer") << "bundleDetailsDialog" << "closeDetailsButton";
    QTest::newRow("bundle details, Escape") << "bundleDetailsDialog" << "Escape";
    QTest::newRow("internal sharing, Fermer") << "shareDialog" << "closeShareButton";
    QTest::newRow("internal sharing, Escape") << "shareDialog" << "Escape";
    QTest::newRow("pre-flight warnings, Annuler l'envoi")
        << "preflightWarningsDialog" << "cancelSendButton";
    QTest::newRow("pre-flight warnings, Envoyer quand même")
        << "preflightWarningsDialog" << "sendAnywayButton";
    QTest::newRow("pre-flight warnings, Escape") << "preflightWarningsDialog" << "Escape";
    QTest::newRow("OAuth client, Fermer") << "oauthClientDialog" << "closeOAuthClientButton";
    QTest::newRow("OAuth client, Escape") << "oauthClientDialog" << "Escape";
    QTest::newRow("access check, Fermer") << "accessCheckDialog" << "closeAccessCheckButton";
    QTest::newRow("access check, Escape") << "accessCheckDialog" << "Escape";
    QTest::newRow("about, OK") << "aboutDialog" << "okButton";
    QTest::newRow("about, Escape") << "aboutDialog" << "Escape";
    QTest::newRow("quit question, Annuler") << "quitDialog" << "cancelQuitButton";
    QTest::newRow("quit question, Escape") << "quitDialog" << "Escape";
    QTest::newRow("row menu, Escape") << "rowMenu" << "Escape";
    // The menu goes with its row.
    QTest::newRow("row menu, Retirer de la liste") << "rowMenu" << "removeItem";
    QTest::newRow("track choice, Escape") << "trackPicker" << "Escape";
    QTest::newRow("update banner, close") << "updateBanner" << "dismissUpdateButton";
    QTest::newRow("message banner, close") << "messageBanner" << "dismissMessageButton";
    QTest::newRow("sign-in address banner, Annuler")
        << "signInAddressBanner" << "cancelSignInButton";
}

void TestPanels::openCloseResizeReopen() {
    QFETCH(QString, panel);
    QFETCH(QString, closer);

    const bool signedIn = panel != QLatin1String("signInAddressBanner");
    if (signedIn)
        StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
    else
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // A real bundle, unsigned, so that its details can be read and list a problem.
    const QString bundle =
        AabBuilder::writeBundleWith(m_data->filePath(QStringLiteral("live.aab")),
                                    AabBuilder::manifestFor(package, 42, QStringLiteral("4.2")));
    QVERIFY(!bundle.isEmpty());
    // Rows enough for a row removed from its own menu at each round, and one left after.
    QList<BuildItem> rows;
    for (int i = 0; i < 4; ++i) {
        BuildItem row =
            historyItem(package, BuildItem::Status::ready, QStringLiteral("production"));
        row.filePath = bundle;
        rows.append(row);
    }
    m_harness = std::make_unique<WindowHarness>(rows);
    QTRY_COMPARE(m_harness->model().account()->isSignedIn(), signedIn);
    m_harness->settle();

    for (int round = 0; round < 2; ++round) {
        open(panel);
        if (QTest::currentTestFailed())
            return;
        if (closer == QLatin1String("Escape")) {
            m_harness->window()->requestActivate();
            QTest::keyClick(m_harness->window(), Qt::Key_Escape);
        } else if (closer == QLatin1String("okButton")) {
            QObject *footer = prop(findAny(panel), "footer").value<QObject *>();
            QVERIFY(footer);
            // Its one standard button, "OK".
            QQuickItem *ok = nullptr;
            QVERIFY(QMetaObject::invokeMethod(footer, "itemAt", Q_RETURN_ARG(QQuickItem *, ok),
                                              Q_ARG(int, 0)));
            QVERIFY(ok);
            m_harness->settle();
            clickItem(m_harness->window(), ok);
        } else {
            click(closer);
        }
        QTRY_VERIFY2(!isOpen(panel), qPrintable(panel));
        if (closer == QLatin1String("removeItem"))
            QTRY_COMPARE(m_harness->model().itemCount(), 3 - round);
        m_harness->settle();

        resizeAndCheck(QSize(460, 600));
        resizeAndCheck(QSize(1200, 900));
        resizeAndCheck(QSize(620, 680));
        if (QTest::currentTestFailed())
            return;
        // A question answered lets the send's coroutine end before the next one is asked.
        if (m_confirming)
            QTRY_VERIFY(m_confirming->isReady());
        m_confirming.reset();
    }
    // The third opening works too and shows the panel whole.
    open(panel);
    if (QObject *popup = shownObject(panel); popup && popup->metaObject()->indexOfProperty("opened") >= 0) {
        QQuickItem *content = prop(popup, "contentItem").value<QQuickItem *>();
        QVERIFY(content);
        QVERIFY(content->width() > 0 && content->height() > 0);
    }
}

// A send under way when the tracks panel is opened, closed and the window resized ends as sent:
// the window stays up, so the send is not cut off ("Envoi interrompu" at the next start).
void TestPanels::sendGoesOnAcrossThePanel() {
    StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
    const QString bundle = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("send.aab")),
                                                   package, 43, QStringLiteral("4.3"));
    QVERIFY(!bundle.isEmpty());
    m_play->setVersionCode(43);
    // The upload answers late: the panel comes and goes meanwhile.
    m_play->setDelay(FakePlay::Step::upload, 3000);
    BuildItem row = historyItem(package, BuildItem::Status::ready, QStringLiteral("internal"));
    row.filePath = bundle;
    row.versionCode = 43;
    m_harness = std::make_unique<WindowHarness>(QList<BuildItem>{row});
    QTRY_VERIFY(m_harness->model().account()->isSignedIn());
    m_harness->settle();

    click(QStringLiteral("sendButton"));
    QTRY_COMPARE(m_harness->model().items().at(0).status, BuildItem::Status::uploading);
    open(QStringLiteral("tracksPanel"));
    click(QStringLiteral("closeTracksButton"));
    QTRY_VERIFY(!isOpen(QStringLiteral("tracksPanel")));
    resizeAndCheck(QSize(460, 600));
    resizeAndCheck(QSize(1200, 900));
    QVERIFY(m_harness->model().sending()->isSending());

    QTRY_COMPARE_WITH_TIMEOUT(m_harness->model().items().at(0).status, BuildItem::Status::sent,
                              30000);
    QCOMPARE(m_play->uploads().size(), 1);
}

QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
