// The tracks panel in the real window, against the fake Google with an app live on production
// (41 for everyone, 42 at 10 %): opened from a row, each move made by clicks and confirmed with
// what it will change, Play left as expected, the history given a row per move; laid out inside
// the window at the narrowest width and a large one.
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "liveapp.h"
#include "storedsecrets.h"
#include "playtrack.h"
#include "storage.h"
#include "windowharness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.live");
const QString token = QStringLiteral("play-access-token");

using liveapp::release;
using liveapp::shapeOf;

} // namespace

class TestTracksPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void movesByClicks();
    void assignOffersThePromotion();
    void assignToTheTrackItIsOnCannotBeConfirmed();
    void promotionOpensOnATrackItCanGoTo();
    void cancelOnTheMoveRowStopsIt_data();
    void cancelOnTheMoveRowStopsIt();
    void panelInsideTheWindow_data();
    void panelInsideTheWindow();

private:
    // Opens the panel from the first row's menu and waits for the tracks.
    void openFromRow(WindowHarness &harness);
    // Picks an entry of a release's actions, then the confirmation's "Confirmer" once the move
    // can be confirmed; waits for the move to end.
    void confirmMove(WindowHarness &harness, const QString &release, const QString &entry,
                     const std::function<void(QObject *)> &choose = {});
    [[nodiscard]] QString productionShape() const {
        return shapeOf(m_play->publishedTrack(package, QStringLiteral("production")));
    }

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestTracksPanel::init() {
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
    liveapp::seed(*m_play, package);
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
    StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
}

void TestTracksPanel::cleanup() {
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

void TestTracksPanel::openFromRow(WindowHarness &harness) {
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    harness.settle();
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    harness.settle();
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("tracksItem"))));
    QTRY_VERIFY(prop(findInWindow(harness, QStringLiteral("tracksPanel")), "opened").toBool());
    QTRY_VERIFY2(findInWindow(harness, QStringLiteral("release_production_42")),
                 qPrintable(harness.model().tracksController()->error()));
    QTRY_VERIFY(prop(findInWindow(harness, QStringLiteral("tracksReadTime")), "text")
                    .toString()
                    .startsWith(QStringLiteral("Lu à ")));
    harness.settle();
}

void TestTracksPanel::confirmMove(WindowHarness &harness, const QString &release,
                                  const QString &entry,
                                  const std::function<void(QObject *)> &choose) {
    harness.settle();
    QObject *releaseItem = findInWindow(harness, release);
    QVERIFY2(releaseItem, qPrintable(release));
    auto *button = releaseItem->findChild<QQuickItem *>(QStringLiteral("releaseActionsButton"));
    QVERIFY(button);
    clickItem(harness.window(), button);
    QObject *menu = releaseItem->findChild<QObject *>(QStringLiteral("releaseActionsMenu"));
    QTRY_VERIFY(prop(menu, "opened").toBool());
    auto *choice = releaseItem->findChild<QQuickItem *>(entry);
    QVERIFY2(choice && choice->isVisible(), qPrintable(entry));
    // The menu lays its entries out once shown.
    harness.settle();
    clickItem(harness.window(), choice);
    QObject *dialog = findInWindow(harness, QStringLiteral("moveDialog"));
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    if (choose)
        choose(dialog);
    harness.settle();
    auto *confirm =
        qobject_cast<QQuickItem *>(findInWindow(harness, QStringLiteral("confirmMoveButton")));
    QTRY_VERIFY(confirm && confirm->isEnabled());
    const int rows = harness.model().itemCount();
    clickItem(harness.window(), confirm);
    // The move is done once its row is in the history and the tracks were read again.
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().itemCount(), rows + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model().tracksController()->isMoving() &&
                                 !harness.model().tracksController()->isLoading(),
                             20000);
}

void TestTracksPanel::movesByClicks() {
    BuildItem sent = historyItem(package, BuildItem::Status::sent, QStringLiteral("production"));
    sent.appName = QStringLiteral("Mon appli");
    sent.rolloutPercent = 10;
    WindowHarness harness({sent});
    // The send's row follows what the moves make of its release.
    const auto sendRowText = [&harness] {
        harness.settle();
        QQuickItem *last = harness.row(harness.model().itemCount() - 1);
        return prop(WindowHarness::inRow(last, QStringLiteral("statusText")), "text").toString();
    };
    QCOMPARE(sendRowText(), QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · 10 %"));
    openFromRow(harness);
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("release_production_42"))
                      ->findChild<QObject *>(QStringLiteral("releaseText")),
                  "text")
                 .toString(),
             QStringLiteral("4.2 (42) · Déploiement à 10 %"));

    // Raised to 50 %: the confirmation says what will change before anything is sent.
    confirmMove(harness, QStringLiteral("release_production_42"), QStringLiteral("raiseItem"),
                [&](QObject *) {
                    QObject *box = findInWindow(harness, QStringLiteral("movePercentBox"));
                    QVERIFY(box->setProperty("value", 50));
                    harness.settle();
                    QCOMPARE(
                        prop(findInWindow(harness, QStringLiteral("moveSummary")), "text").toString(),
                        QStringLiteral("Passer le déploiement de la version 42 sur Production de "
                                       "10 % à 50 %"));
                    // Only reads so far (the panel's, the track choice's): nothing committed.
                    for (const FakePlay::Edit &edit : m_play->edits())
                        QVERIFY(!edit.committed);
                    QCOMPARE(m_play->openEdits(), 0);
                });
    QCOMPARE(productionShape(), QStringLiteral("41:completed 42:inProgress:50"));
    QCOMPARE(sendRowText(), QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · 50 %"));
    QTRY_COMPARE(prop(findInWindow(harness, QStringLiteral("release_production_42"))
                          ->findChild<QObject *>(QStringLiteral("releaseText")),
                      "text")
                     .toString(),
                 QStringLiteral("4.2 (42) · Déploiement à 50 %"));

    // A smaller share cannot be confirmed.
    {
        QObject *releaseItem = findInWindow(harness, QStringLiteral("release_production_42"));
        clickItem(harness.window(),
                  releaseItem->findChild<QQuickItem *>(QStringLiteral("releaseActionsButton")));
        QTRY_VERIFY(
            prop(releaseItem->findChild<QObject *>(QStringLiteral("releaseActionsMenu")), "opened")
                .toBool());
        harness.settle();
        clickItem(harness.window(),
                  releaseItem->findChild<QQuickItem *>(QStringLiteral("raiseItem")));
        QObject *dialog = findInWindow(harness, QStringLiteral("moveDialog"));
        QTRY_VERIFY(prop(dialog, "opened").toBool());
        QVERIFY(findInWindow(harness, QStringLiteral("movePercentBox"))->setProperty("value", 20));
        harness.settle();
        QVERIFY(!prop(findInWindow(harness, QStringLiteral("confirmMoveButton")), "enabled").toBool());
        QVERIFY(prop(findInWindow(harness, QStringLiteral("moveProblem")), "text")
                    .toString()
                    .startsWith(QStringLiteral("Google Play n'accepte qu'une hausse")));
        clickItem(harness.window(),
                  qobject_cast<QQuickItem *>(findInWindow(harness, QStringLiteral("cancelMoveButton"))));
        QTRY_VERIFY(!prop(dialog, "visible").toBool());
    }

    confirmMove(harness, QStringLiteral("release_production_42"), QStringLiteral("haltItem"));
    QCOMPARE(productionShape(), QStringLiteral("41:completed 42:halted:50"));
    QCOMPARE(sendRowText(),
             QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · 50 % · suspendu"));
    confirmMove(harness, QStringLiteral("release_production_42"), QStringLiteral("resumeItem"));
    QCOMPARE(productionShape(), QStringLiteral("41:completed 42:inProgress:50"));
    QCOMPARE(sendRowText(), QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · 50 %"));
    confirmMove(harness, QStringLiteral("release_production_42"), QStringLiteral("completeItem"));
    QCOMPARE(productionShape(), QStringLiteral("42:completed"));
    QCOMPARE(sendRowText(), QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production"));
    // Saved so, for the next start and the other programs.
    QVERIFY(harness.model().waitUntilSaved(std::chrono::seconds(10)));
    const QList<BuildItem> saved = Storage::load().items;
    QCOMPARE(saved.last().id, sent.id);
    QVERIFY(!saved.last().rolloutPercent);
    QVERIFY(!saved.last().halted);

    // Promoted to beta, chosen in the confirmation: no upload.
    confirmMove(harness, QStringLiteral("release_production_42"), QStringLiteral("promoteItem"),
                [&](QObject *) {
                    QObject *target = findInWindow(harness, QStringLiteral("moveTargetBox"));
                    const int beta = prop(harness.model().tracksController(), "trackNames")
                                         .toStringList()
                                         .indexOf(QStringLiteral("beta"));
                    QVERIFY(target->setProperty("currentIndex", beta));
                });
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("beta"))),
             QStringLiteral("42:completed"));
    QVERIFY(m_play->uploads().isEmpty());

    // Each move is a row of its own, newest first, saying what it did.
    QStringList moves;
    for (int i = 0; i < 5; ++i)
        moves.append(harness.model().items().at(i).move.value_or(QString()));
    QCOMPARE(moves, (QStringList{"promote", "complete", "resume", "halt", "rollout"}));
    const QString shown =
        prop(WindowHarness::inRow(harness.row(4), QStringLiteral("statusText")), "text").toString();
    QVERIFY2(shown.startsWith(QStringLiteral("Déploiement de la version 42 sur Production : de "
                                             "10 % à 50 % · le ")),
             qPrintable(shown));
    // Named as the send rows are: the store title and the version, not "build 42".
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(prop(WindowHarness::inRow(harness.row(i), QStringLiteral("nameText")), "text")
                     .toString(),
                 QStringLiteral("Mon appli"));
        QCOMPARE(prop(WindowHarness::inRow(harness.row(i), QStringLiteral("versionText")), "text")
                     .toString(),
                 QStringLiteral("1.4.2 (42)"));
    }
    // A move's row is never sent again.
    QVERIFY(!prop(WindowHarness::inRow(harness.row(0), QStringLiteral("sendButtonArea")), "visible")
                 .toBool());
}

void TestTracksPanel::assignOffersThePromotion() {
    BuildItem refused = historyItem(package, BuildItem::Status::failed, QStringLiteral("beta"));
    refused.versionCode = 42;
    refused.refusal = Refusal::versionCodeUsed;
    refused.sameBundle = true;
    refused.detail = QStringLiteral("Le code de version 42 est déjà utilisé sur Google Play : "
                                    "augmente versionCode dans le build, puis renvoie.");
    WindowHarness harness({refused});
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    harness.settle();
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    auto *assign =
        qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("assignItem")));
    QVERIFY(assign && assign->isVisible());
    harness.settle();
    clickItem(harness.window(), assign);
    QObject *dialog = findInWindow(harness, QStringLiteral("moveDialog"));
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    // The row's version code to the row's track, once the tracks are read.
    QTRY_VERIFY(!harness.model().tracksController()->isLoading());
    harness.settle();
    QCOMPARE(prop(dialog, "targetTrack").toString(), QStringLiteral("beta"));
    QTRY_COMPARE(prop(findInWindow(harness, QStringLiteral("moveSummary")), "text").toString(),
                 QStringLiteral("Promouvoir la version 42 vers Test ouvert (bêta)"));
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(findInWindow(harness, QStringLiteral("confirmMoveButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(shapeOf(m_play->publishedTrack(package, QStringLiteral("beta"))),
                              QStringLiteral("42:completed"), 20000);
    QVERIFY(m_play->uploads().isEmpty());
    QTRY_COMPARE(harness.model().itemCount(), 2);
}

// The row's version is on its track already (another program put it there since): the
// confirmation opens once the tracks are read, says so and cannot be confirmed; nothing is asked
// of Play beyond the read.
void TestTracksPanel::assignToTheTrackItIsOnCannotBeConfirmed() {
    BuildItem refused = historyItem(package, BuildItem::Status::failed, QStringLiteral("production"));
    refused.versionCode = 42;
    refused.refusal = Refusal::versionCodeUsed;
    refused.sameBundle = true;
    refused.detail = QStringLiteral("Google Play a déjà ce bundle.");
    WindowHarness harness({refused});
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    harness.settle();
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    harness.settle();
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("assignItem"))));
    QObject *dialog = findInWindow(harness, QStringLiteral("moveDialog"));
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    // Asked once the tracks are known, not before.
    QVERIFY(!harness.model().tracksController()->isLoading());
    harness.settle();
    QCOMPARE(prop(dialog, "targetTrack").toString(), QStringLiteral("production"));
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("moveProblem")), "text").toString(),
             QStringLiteral("La version 42 est déjà sur le canal Production."));
    QVERIFY(!prop(findInWindow(harness, QStringLiteral("confirmMoveButton")), "enabled").toBool());
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(findInWindow(harness, QStringLiteral("cancelMoveButton"))));
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QCOMPARE(harness.model().itemCount(), 1);
    QCOMPARE(harness.model().items().first().status, BuildItem::Status::failed);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
}

// "Promouvoir vers…" of a release: the tracks by their labels, and the choice made at opening
// one the release can go to, never the track it is on.
void TestTracksPanel::promotionOpensOnATrackItCanGoTo() {
    WindowHarness harness(
        {historyItem(package, BuildItem::Status::sent, QStringLiteral("production"))});
    openFromRow(harness);
    QObject *releaseItem = findInWindow(harness, QStringLiteral("release_production_42"));
    clickItem(harness.window(),
              releaseItem->findChild<QQuickItem *>(QStringLiteral("releaseActionsButton")));
    QTRY_VERIFY(prop(releaseItem->findChild<QObject *>(QStringLiteral("releaseActionsMenu")), "opened")
                    .toBool());
    harness.settle();
    clickItem(harness.window(), releaseItem->findChild<QQuickItem *>(QStringLiteral("promoteItem")));
    QObject *dialog = findInWindow(harness, QStringLiteral("moveDialog"));
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    harness.settle();
    QObject *target = findInWindow(harness, QStringLiteral("moveTargetBox"));
    const QStringList names =
        prop(harness.model().tracksController(), "trackNames").toStringList();
    QStringList labels;
    for (const QString &name : names)
        labels.append(PlayTrack::label(name));
    QCOMPARE(prop(target, "model").toStringList(), labels);
    QVERIFY(labels.contains(QStringLiteral("Production")));
    QVERIFY(!labels.contains(QStringLiteral("production")));
    QVERIFY(prop(dialog, "targetTrack").toString() != QLatin1String("production"));
    QCOMPARE(prop(target, "displayText").toString(),
             PlayTrack::label(prop(dialog, "targetTrack").toString()));
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("moveProblem")), "text").toString(), QString());
    QVERIFY(prop(findInWindow(harness, QStringLiteral("confirmMoveButton")), "enabled").toBool());
}

void TestTracksPanel::panelInsideTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrowest") << QSize(460, 560);
    QTest::newRow("narrowest, 640 high") << QSize(460, 640);
    QTest::newRow("default width") << QSize(620, 680);
    QTest::newRow("wide") << QSize(1000, 700);
    QTest::newRow("large") << QSize(1200, 900);
}

void TestTracksPanel::panelInsideTheWindow() {
    QFETCH(QSize, size);
    // A long custom track name and a long release name must wrap, not push out.
    QJsonObject named = release(43, QStringLiteral("completed"));
    named.insert(QStringLiteral("name"),
                 QStringLiteral("Version de test avec un nom vraiment très long pour l'équipe"));
    m_play->setPublishedTrack(package, QStringLiteral("equipe-qualite-interne-tres-longue"),
                              QJsonArray{named});
    WindowHarness harness({historyItem(package, BuildItem::Status::sent)}, size);
    openFromRow(harness);
    QQuickItem *panel = qobject_cast<QObject *>(findInWindow(harness, QStringLiteral("tracksPanel")))
                            ->property("contentItem")
                            .value<QQuickItem *>();
    QVERIFY(panel);
    QQuickItem *popupItem = panel->parentItem();
    QVERIFY(popupItem);
    // Inside the content area: below the menu bar, which stays reachable.
    auto *menuBar = qobject_cast<QQuickItem *>(harness.find(QStringLiteral("menuBar")));
    QVERIFY(menuBar && menuBar->height() > 0);
    const qreal top = sceneRect(menuBar).bottom();
    const QRectF window(0, top, harness.window()->width(), harness.window()->height() - top);
    QVERIFY2(window.contains(sceneRect(popupItem)),
             qPrintable(QStringLiteral("panel at y %1, menu bar down to %2")
                            .arg(sceneRect(popupItem).top())
                            .arg(top)));
    QList<QQuickItem *> named_;
    collectShownNamed(popupItem, named_);
    QVERIFY(named_.size() > 5);
    // "Actions" acts: it is drawn as a button, with its frame, not as plain text.
    int actions = 0;
    for (QQuickItem *item : named_) {
        if (item->objectName() != QLatin1String("releaseActionsButton"))
            continue;
        ++actions;
        auto *background = prop(item, "background").value<QQuickItem *>();
        QVERIFY(!prop(item, "flat").toBool());
        QVERIFY(background && background->isVisible());
    }
    QVERIFY(actions > 0);
    const QRectF inside = sceneRect(popupItem).adjusted(-1, -1, 1, 1);
    for (QQuickItem *item : named_) {
        const QRectF rect = sceneRect(item);
        // Rows scroll vertically: only their horizontal extent is bounded.
        QVERIFY2(rect.left() >= inside.left() && rect.right() <= inside.right(),
                 qPrintable(QStringLiteral("%1 [%2, %3 %4×%5] outside the panel")
                                .arg(item->objectName())
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height())));
    }
}

// A move's row is at the top of the list from its first request, and its "Annuler" stops the
// move: nothing committed on Play, no edit left open, the row reads "Envoi annulé".
void TestTracksPanel::cancelOnTheMoveRowStopsIt_data() {
    QTest::addColumn<bool>("fromRow");
    QTest::newRow("the panel's Annuler") << false;
    QTest::newRow("the row's Annuler, the panel closed") << true;
}

void TestTracksPanel::cancelOnTheMoveRowStopsIt() {
    QFETCH(bool, fromRow);
    WindowHarness harness(
        {historyItem(package, BuildItem::Status::sent, QStringLiteral("production"))});
    openFromRow(harness);
    m_play->setDelay(FakePlay::Step::assignTrack, 30000);
    TracksController *tracks = harness.model().tracksController();
    tracks->move(QStringLiteral("rollout"), QStringLiteral("production"), 50, 0, QString(), -1);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::assignTrack), 1, 10000);
    QCOMPARE(harness.model().itemCount(), 2);
    QCOMPARE(harness.model().items().first().status, BuildItem::Status::uploading);
    QCOMPARE(harness.model().items().first().versionCode, std::optional<qint64>(42));
    // The row offers "Annuler" (when the panel is closed), the panel too while it is open.
    harness.settle();
    QVERIFY(prop(WindowHarness::inRow(harness.row(0), QStringLiteral("cancelButton")), "visible")
                .toBool());
    auto *cancel = qobject_cast<QQuickItem *>(
        findInWindow(harness, QStringLiteral("cancelRunningMoveButton")));
    QVERIFY(cancel && cancel->isVisible());
    if (fromRow) {
        QObject *panel = findInWindow(harness, QStringLiteral("tracksPanel"));
        QMetaObject::invokeMethod(panel, "close");
        QTRY_VERIFY(!prop(panel, "visible").toBool());
        QVERIFY(tracks->isMoving());
        harness.settle();
        clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                        harness.row(0), QStringLiteral("cancelButton"))));
    } else {
        clickItem(harness.window(), cancel);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!tracks->isMoving(), 5000);
    harness.settle();
    // A closed panel's content is gone with it: the button is looked up again.
    const auto *after = qobject_cast<QQuickItem *>(
        findInWindow(harness, QStringLiteral("cancelRunningMoveButton")));
    QVERIFY(!after || !after->isVisible());
    const BuildItem cancelled = harness.model().items().first();
    QCOMPARE(cancelled.detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
    QVERIFY(cancelled.status != BuildItem::Status::failed);
    QVERIFY(tracks->error().isEmpty());
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(productionShape(), QStringLiteral("41:completed 42:inProgress:10"));
}

QTEST_MAIN(TestTracksPanel)
#include "tst_trackspanel.moc"
