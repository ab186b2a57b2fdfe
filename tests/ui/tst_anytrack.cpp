// The window against the fake Google, by clicks on the real scene: the track choice offers the
// tracks Play holds for the app (read once while the program runs) and a send goes to the one
// picked; "Vérifier sans publier" runs the whole send but the commit and leaves a row of its own.
#include "aabbuilder.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "liveapp.h"
#include "storedsecrets.h"
#include "storedsignin.h"
#include "windowharness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.anytrack");
const QString token = QStringLiteral("play-access-token");

QString rowText(QQuickItem *row, const QString &objectName) {
    return prop(WindowHarness::inRow(row, objectName), "text").toString();
}

QQuickItem *inRowItem(QQuickItem *row, const QString &objectName) {
    return qobject_cast<QQuickItem *>(WindowHarness::inRow(row, objectName));
}

// The shown entry of an open pop-up list with this text.
QQuickItem *shownEntry(QQuickItem *under, const QString &text) {
    for (QQuickItem *child : under->childItems()) {
        if (child->isVisible() && child->inherits("QQuickAbstractButton") &&
            child->property("text").toString() == text)
            return child;
        if (QQuickItem *found = shownEntry(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

class TestAnyTrack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void chooserOffersTheAppsTracks();
    void validateWithoutPublishing_data();
    void validateWithoutPublishing();
    void trackAnotherAppLacksAsksNothing();

private:
    // Opens the track choice and clicks the entry with this label.
    void pick(WindowHarness &harness, const QString &label);
    // Signed in, with the bundle taken in: its row is the only one.
    void takeInSignedIn(WindowHarness &harness);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    QString m_bundle;
};

void TestAnyTrack::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(QStringLiteral("1//refresh"));
    m_oauth->setTokenOverride(
        FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Canaux")}});
    m_play->addTrack(package, QStringLiteral("qa"));
    m_play->addTrack(package, QStringLiteral("wear:production"));
    m_play->setVersionCode(7);
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
    m_bundle = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("app.aab")), package, 7);
    QVERIFY(!m_bundle.isEmpty());
}

void TestAnyTrack::cleanup() {
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

void TestAnyTrack::pick(WindowHarness &harness, const QString &label) {
    harness.settle();
    clickItem(harness.window(), harness.item(QStringLiteral("trackPicker")));
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = shownEntry(harness.window()->contentItem(), label)));
    harness.settle();
    clickItem(harness.window(), entry);
    harness.settle();
}

void TestAnyTrack::takeInSignedIn(WindowHarness &harness) {
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(m_bundle)});
    QTRY_COMPARE(harness.model().items().size(), 1);
    harness.settle();
}

// With one app listed, the choice reads its tracks from Play once and offers each, the
// form-factor one under its French label; the send goes to the track picked, and lands there.
void TestAnyTrack::chooserOffersTheAppsTracks() {
    WindowHarness harness;
    QObject *picker = harness.find(QStringLiteral("trackPicker"));
    QCOMPARE(prop(picker, "count").toInt(), 4);
    takeInSignedIn(harness);
    QTRY_COMPARE_WITH_TIMEOUT(prop(picker, "count").toInt(), 6, 10000);
    QCOMPARE(m_play->requestCount(FakePlay::Step::listTracks), 1);
    QCOMPARE(m_play->openEdits(), 0);
    // The track already chosen stays chosen.
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("Test interne"));

    harness.settle();
    clickItem(harness.window(), qobject_cast<QQuickItem *>(picker));
    QQuickItem *wear = nullptr;
    QTRY_VERIFY((wear = shownEntry(harness.window()->contentItem(),
                                   QStringLiteral("Wear OS · Production"))));
    harness.settle();
    clickItem(harness.window(), wear);
    QTRY_COMPARE(harness.model().sending()->property("selectedTrack").toString(),
                 QStringLiteral("wear:production"));
    harness.settle();
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("Wear OS · Production"));

    // The filter on the same app reads nothing again: the tracks are kept.
    harness.model().setFilterPackage(package);
    harness.settle();
    QCOMPARE(prop(picker, "count").toInt(), 6);
    QCOMPARE(m_play->requestCount(FakePlay::Step::listTracks), 1);

    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), inRowItem(row, QStringLiteral("sendButton")));
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().first().status, BuildItem::Status::sent,
                              15000);
    QCOMPARE(harness.model().items().first().track, QStringLiteral("wear:production"));
    QCOMPARE(liveapp::shapeOf(m_play->publishedTrack(package, QStringLiteral("wear:production"))),
             QStringLiteral("7:completed"));
    harness.settle();
    QVERIFY2(rowText(row, QStringLiteral("statusText")).contains(QStringLiteral("Wear OS · Production")),
             qPrintable(rowText(row, QStringLiteral("statusText"))));
    QCOMPARE(m_play->openEdits(), 0);
}

void TestAnyTrack::validateWithoutPublishing_data() {
    QTest::addColumn<bool>("draftApp");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("accepted") << false << "Google Play accepterait cet envoi"
                              << "checkmark.circle.fill";
    QTest::newRow("refused by Play") << true << "brouillon" << "xmark.octagon.fill";
}

// "Vérifier sans publier" from the row's menu: upload, track and Play's checks, no commit, the
// edit deleted; a row of its own at the top says what Play answered and offers no send; the
// bundle's row is as it was.
void TestAnyTrack::validateWithoutPublishing() {
    QFETCH(bool, draftApp);
    QFETCH(QString, says);
    QFETCH(QString, symbol);
    m_play->setDraftApp(package, draftApp);
    WindowHarness harness;
    takeInSignedIn(harness);
    const BuildItem before = harness.model().items().first();
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), inRowItem(row, QStringLiteral("rowMenuButton")));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    QQuickItem *entry = inRowItem(row, QStringLiteral("validateItem"));
    QVERIFY(entry && entry->isVisible());
    QCOMPARE(entry->property("text").toString(), QStringLiteral("Vérifier sans publier"));
    QTRY_VERIFY(entry->isEnabled());
    // Laid out where it shows before it is clicked.
    harness.settle();
    clickItem(harness.window(), entry);

    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().size(), 2, 15000);
    const BuildItem checked = harness.model().items().first();
    QCOMPARE(checked.status, BuildItem::Status::validated);
    QVERIFY(checked.id != before.id);
    QCOMPARE(harness.model().items().last(), before);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::validate), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);

    harness.settle();
    QQuickItem *dryRow = harness.row(0);
    QVERIFY(dryRow);
    const QString text = rowText(dryRow, QStringLiteral("statusText"));
    QVERIFY2(text.contains(says), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Test interne")), qPrintable(text));
    QCOMPARE(prop(WindowHarness::inRow(dryRow, QStringLiteral("statusIcon")), "symbol").toString(),
             symbol);
    QVERIFY(!inRowItem(dryRow, QStringLiteral("sendButton"))->isVisible());
    // The bundle's own row still offers its send.
    QVERIFY(inRowItem(harness.row(1), QStringLiteral("sendButton"))->isVisible());
}

// The track chosen for one app ("qa") is not one of another app's: once that app's tracks are
// known, its row's send asks nothing of Play and says which tracks the app has.
void TestAnyTrack::trackAnotherAppLacksAsksNothing() {
    const QString other = QStringLiteral("com.example.other");
    m_play->addApp(other);
    const QString otherBundle =
        AabBuilder::writeBundle(m_data->filePath(QStringLiteral("other.aab")), other, 3);
    WindowHarness harness;
    takeInSignedIn(harness);
    QObject *picker = harness.find(QStringLiteral("trackPicker"));
    QTRY_COMPARE_WITH_TIMEOUT(prop(picker, "count").toInt(), 6, 10000);
    pick(harness, QStringLiteral("qa"));
    QCOMPARE(harness.model().sending()->property("selectedTrack").toString(), QStringLiteral("qa"));

    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(otherBundle)});
    QTRY_COMPARE(harness.model().items().size(), 2);
    harness.model().setFilterPackage(other);
    // The other app's four tracks are read; "qa" is no longer offered.
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::listTracks), 2, 10000);
    QTRY_COMPARE(prop(picker, "count").toInt(), 4);
    const int edits = m_play->requestCount(FakePlay::Step::insertEdit);
    harness.settle();
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), inRowItem(row, QStringLiteral("sendButton")));
    QTRY_COMPARE(harness.model().items().first().status, BuildItem::Status::failed);
    const BuildItem failed = harness.model().items().first();
    QCOMPARE(failed.packageName, other);
    QCOMPARE(failed.detail,
             std::optional<QString>(QStringLiteral(
                 "Google Play n'a pas de canal «\u00a0qa\u00a0» pour com.example.other\u00a0: "
                 "choisis l'un de ses canaux (Test interne, Test fermé (alpha), Test ouvert "
                 "(bêta), Production).")));
    QCOMPARE(failed.track, QStringLiteral("internal"));
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), edits);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    harness.settle();
    QVERIFY(rowText(row, QStringLiteral("statusText")).startsWith(QStringLiteral("Google Play n'a pas")));
    QVERIFY(inRowItem(row, QStringLiteral("sendButton"))->isVisible());
}

QTEST_MAIN(TestAnyTrack)
#include "tst_anytrack.moc"
