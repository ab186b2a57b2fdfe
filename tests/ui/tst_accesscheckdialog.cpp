// "Vérifier l'accès…" in the real window, against the local fake Google: opened from the account
// menu, it shows each step's line as the check finds it, says at which step a set-up that would
// lose a release day fails (an account not invited, the API off in the Cloud project, an app not
// created yet) and what to do, passes a working set-up, checks the app the filter shows, leaves
// no edit open on Play, can be cancelled, and is laid out inside the window at the narrowest and
// a large width.
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.ready");
const QString otherPackage = QStringLiteral("com.example.other");
const QString token = QStringLiteral("play-access-token");
const QString email = QStringLiteral("dev@exemple.fr");

struct ShownLine {
    QString mark;
    QString text;
    QString detail;
};

// The lines as the dialog draws them, top to bottom.
QList<ShownLine> shownLines(const WindowHarness &harness) {
    QList<ShownLine> lines;
    for (int i = 0;; ++i) {
        QQuickItem *row = itemInWindow(harness, QStringLiteral("accessCheckLine%1").arg(i));
        if (!row)
            break;
        auto *detail = row->findChild<QQuickItem *>(QStringLiteral("accessCheckDetail"));
        lines.append({prop(row->findChild<QObject *>(QStringLiteral("accessCheckMark")), "text")
                          .toString(),
                      prop(row->findChild<QObject *>(QStringLiteral("accessCheckText")), "text")
                          .toString(),
                      detail && detail->isVisible() ? prop(detail, "text").toString() : QString()});
    }
    return lines;
}

} // namespace

class TestAccessCheckDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void eachSetUpAtItsStep_data();
    void eachSetUpAtItsStep();
    void checksTheFiltersApp();
    void cancelStopsTheCheck();
    void laidOutInsideTheWindow_data();
    void laidOutInsideTheWindow();

private:
    // Opens the dialog by clicks, from the account menu.
    void openFromMenu(WindowHarness &harness);
    void waitForTheEnd(WindowHarness &harness);
    void waitForTheTrackChoice(WindowHarness &harness, int reads);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    // The edits opened before the check: the track choice's reads of the tracks.
    int m_editsBefore = 0;
};

void TestAccessCheckDialog::init() {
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
    m_play->addApp(package);
    m_play->addApp(otherPackage);
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
    StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
    StoredSecrets::setString(email, GoogleAuth::instance().emailAccount);
}

void TestAccessCheckDialog::cleanup() {
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

void TestAccessCheckDialog::openFromMenu(WindowHarness &harness) {
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    harness.settle();
    clickItem(harness.window(), harness.item(QStringLiteral("accountMenuButton")));
    QTRY_VERIFY(prop(harness.find(QStringLiteral("accountMenu")), "opened").toBool());
    harness.settle();
    QQuickItem *entry = harness.item(QStringLiteral("accessCheckItem"));
    QVERIFY(entry && entry->isVisible());
    QCOMPARE(prop(entry, "text").toString(), QStringLiteral("Vérifier l'accès…"));
    clickItem(harness.window(), entry);
    QTRY_VERIFY(prop(harness.find(QStringLiteral("accessCheckDialog")), "opened").toBool());
}

// Signed in, the window reads the tracks of the app it shows for its track choice, in an edit of
// its own: waited for, so that the check's edits are counted from here, and held back or refused
// only once it is done.
void TestAccessCheckDialog::waitForTheTrackChoice(WindowHarness &harness, int reads) {
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    QTRY_COMPARE(m_play->requestCount(FakePlay::Step::insertEdit), reads);
    QTRY_COMPARE(m_play->openEdits(), 0);
    m_editsBefore = m_play->requestCount(FakePlay::Step::insertEdit);
}

void TestAccessCheckDialog::waitForTheEnd(WindowHarness &harness) {
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model().accessCheck()->isRunning(), 20000);
    harness.settle();
}

// The line of the API step, and the verdicts of the others, for each set-up: where it fails
// and what the user is told to do there; the spinner turns only while the check runs.
void TestAccessCheckDialog::eachSetUpAtItsStep_data() {
    QTest::addColumn<QString>("historyPackage");
    QTest::addColumn<int>("refusalKind"); // a FakePlay::Refusal, or -1 for none
    QTest::addColumn<QString>("apiMark");
    QTest::addColumn<QStringList>("apiWords");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("working set-up")
        << package << -1 << QStringLiteral("✓")
        << QStringList{QStringLiteral("API Google Play accessible pour com.example.ready")}
        << QStringLiteral("Tout est prêt pour un envoi.");
    QTest::newRow("account not invited")
        << package << int(FakePlay::Refusal::permissionDenied) << QStringLiteral("✗")
        << QStringList{QStringLiteral("Le compte dev@exemple.fr n'a pas accès à l'application "
                                      "com.example.ready"),
                       QStringLiteral("Utilisateurs et autorisations")}
        << QStringLiteral("Une étape n'est pas passée : fais ce qu'elle dit, puis vérifie de "
                          "nouveau.");
    QTest::newRow("API not enabled")
        << package << int(FakePlay::Refusal::apiDisabled) << QStringLiteral("✗")
        << QStringList{QStringLiteral("n'est pas activée dans le projet Google Cloud"),
                       QStringLiteral("604983341123"), QStringLiteral("active-la")}
        << QStringLiteral("Une étape n'est pas passée : fais ce qu'elle dit, puis vérifie de "
                          "nouveau.");
    QTest::newRow("app not created on Play")
        << QStringLiteral("com.example.unknown") << -1
        << QStringLiteral("✗")
        << QStringList{QStringLiteral("L'application com.example.unknown n'existe pas"),
                       QStringLiteral("crée-la d'abord dans la Play Console")}
        << QStringLiteral("Une étape n'est pas passée : fais ce qu'elle dit, puis vérifie de "
                          "nouveau.");
}

void TestAccessCheckDialog::eachSetUpAtItsStep() {
    QFETCH(QString, historyPackage);
    QFETCH(int, refusalKind);
    const std::optional<FakePlay::Refusal> refusal =
        refusalKind < 0 ? std::nullopt : std::optional(FakePlay::Refusal(refusalKind));
    QFETCH(QString, apiMark);
    QFETCH(QStringList, apiWords);
    QFETCH(QString, outcome);
    WindowHarness harness({historyItem(historyPackage, BuildItem::Status::sent)});
    waitForTheTrackChoice(harness, 1);
    // Play's answer to the edit is held back a moment, so that the dialog is seen mid-way.
    m_play->setDelay(FakePlay::Step::insertEdit, 1500);
    if (refusal) {
        FakeResponse refused = FakePlay::refusal(*refusal);
        refused.delayMs = 1500;
        m_play->setOverride(FakePlay::Step::insertEdit, refused);
    }
    openFromMenu(harness);

    // While it runs: the spinner, the lines known so far, "Annuler".
    QTRY_VERIFY(m_play->requestCount(FakePlay::Step::insertEdit) == m_editsBefore + 1);
    harness.settle();
    QVERIFY(harness.model().accessCheck()->isRunning());
    QVERIFY(isShownInScene(itemInWindow(harness, QStringLiteral("accessCheckBusy"))));
    QVERIFY(isShownInScene(itemInWindow(harness, QStringLiteral("cancelAccessCheckButton"))));
    QCOMPARE(shownLines(harness).size(), 3);

    waitForTheEnd(harness);
    QVERIFY(!isShownInScene(itemInWindow(harness, QStringLiteral("accessCheckBusy"))));
    QVERIFY(!isShownInScene(itemInWindow(harness, QStringLiteral("cancelAccessCheckButton"))));
    const QList<ShownLine> lines = shownLines(harness);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0].mark, QStringLiteral("✓"));
    QCOMPARE(lines[1].mark, QStringLiteral("✓"));
    QCOMPARE(lines[2].mark, QStringLiteral("✓"));
    QCOMPARE(lines[2].text, QStringLiteral("Jeton d'accès obtenu pour ") + email);
    QCOMPARE(lines[3].mark, apiMark);
    for (const QString &words : apiWords)
        QVERIFY2(lines[3].text.contains(words), qPrintable(lines[3].text));
    QCOMPARE(lines[4].mark, QStringLiteral("✓"));
    QVERIFY2(lines[4].text.startsWith(QStringLiteral("Aucun proxy")), qPrintable(lines[4].text));
    if (refusal) {
        // Google's own words beside the French text, never in its place.
        QCOMPARE(lines[3].detail, QStringLiteral("Google : « %1 »")
                                      .arg(FakePlay::refusalMessage(*refusal)));
        QVERIFY(!lines[3].text.contains(FakePlay::refusalMessage(*refusal)));
    }
    QCOMPARE(prop(itemInWindow(harness, QStringLiteral("accessCheckOutcome")), "text").toString(),
             outcome);
    QVERIFY(isShownInScene(itemInWindow(harness, QStringLiteral("repeatAccessCheckButton"))));
    // Nothing changed on Play: the edit opened, if any, is deleted again.
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);

    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("closeAccessCheckButton")));
    QTRY_VERIFY(!prop(harness.find(QStringLiteral("accessCheckDialog")), "visible").toBool());
}

// With a filter set, the app it shows is the one checked, not the history's others.
void TestAccessCheckDialog::checksTheFiltersApp() {
    WindowHarness harness({historyItem(package, BuildItem::Status::sent),
                           historyItem(otherPackage, BuildItem::Status::sent)});
    harness.model().setFilterPackage(otherPackage);
    waitForTheTrackChoice(harness, 1);
    openFromMenu(harness);
    waitForTheEnd(harness);
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), m_editsBefore + 1);
    QCOMPARE(m_play->edits().last().packageName, otherPackage);
    QVERIFY(prop(itemInWindow(harness, QStringLiteral("accessCheckIntro")), "text")
                .toString()
                .contains(QStringLiteral("l'app ") + otherPackage));

    // Without a filter, every app of the history.
    harness.model().setFilterPackage(std::nullopt);
    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("repeatAccessCheckButton")));
    QTRY_VERIFY(harness.model().accessCheck()->isRunning());
    waitForTheEnd(harness);
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), m_editsBefore + 3);
    QCOMPARE(shownLines(harness).size(), 6);
    QCOMPARE(m_play->openEdits(), 0);
}

// "Annuler" ends the check at once, while its request waits for Play: no more lines come in
// from it, and a check started again runs to its end on its own.
void TestAccessCheckDialog::cancelStopsTheCheck() {
    WindowHarness harness({historyItem(package, BuildItem::Status::sent)});
    waitForTheTrackChoice(harness, 1);
    m_play->setDelay(FakePlay::Step::insertEdit, 30000);
    openFromMenu(harness);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::insertEdit), m_editsBefore + 1,
                              10000);
    harness.settle();
    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("cancelAccessCheckButton")));
    QTRY_VERIFY(!harness.model().accessCheck()->isRunning());
    harness.settle();
    QCOMPARE(prop(itemInWindow(harness, QStringLiteral("accessCheckOutcome")), "text").toString(),
             QStringLiteral("Vérification annulée."));
    QVERIFY(!isShownInScene(itemInWindow(harness, QStringLiteral("accessCheckBusy"))));
    QCOMPARE(shownLines(harness).size(), 3);

    m_play->setDelay(FakePlay::Step::insertEdit, 0);
    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("repeatAccessCheckButton")));
    waitForTheEnd(harness);
    const QList<ShownLine> lines = shownLines(harness);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3].mark, QStringLiteral("✓"));
    QCOMPARE(prop(itemInWindow(harness, QStringLiteral("accessCheckOutcome")), "text").toString(),
             QStringLiteral("Tout est prêt pour un envoi."));
    // Closing while a check runs cancels it too.
    m_play->setDelay(FakePlay::Step::insertEdit, 30000);
    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("repeatAccessCheckButton")));
    QTRY_VERIFY(harness.model().accessCheck()->isRunning());
    clickItem(harness.window(), itemInWindow(harness, QStringLiteral("closeAccessCheckButton")));
    QTRY_VERIFY(!harness.model().accessCheck()->isRunning());
    QCOMPARE(harness.model().accessCheck()->outcome(), QStringLiteral("cancelled"));
}

// The dialog and everything in it stay inside the window; the long lines wrap.
void TestAccessCheckDialog::laidOutInsideTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrowest") << QSize(460, 560);
    QTest::newRow("large") << QSize(1000, 800);
}

void TestAccessCheckDialog::laidOutInsideTheWindow() {
    QFETCH(QSize, size);
    WindowHarness harness({historyItem(package, BuildItem::Status::sent)}, size);
    waitForTheTrackChoice(harness, 1);
    m_play->setOverride(FakePlay::Step::insertEdit,
                        FakePlay::refusal(FakePlay::Refusal::apiDisabled));
    openFromMenu(harness);
    waitForTheEnd(harness);
    auto *dialog = harness.find(QStringLiteral("accessCheckDialog"));
    auto *frame = prop(dialog, "background").value<QQuickItem *>();
    QVERIFY(frame);
    const QRectF window(0, 0, harness.window()->width(), harness.window()->height());
    const QRectF bounds = sceneRect(frame);
    QVERIFY2(window.contains(bounds), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                     .arg(bounds.x())
                                                     .arg(bounds.y())
                                                     .arg(bounds.width())
                                                     .arg(bounds.height())));
    const QRectF inside = bounds.adjusted(-1, -1, 1, 1);
    for (const QString &name :
         {QStringLiteral("accessCheckIntro"), QStringLiteral("accessCheckOutcome"),
          QStringLiteral("closeAccessCheckButton"), QStringLiteral("repeatAccessCheckButton")}) {
        QQuickItem *item = itemInWindow(harness, name);
        QVERIFY2(item && isShownInScene(item), qPrintable(name));
        const QRectF rect = sceneRect(item);
        QVERIFY2(rect.left() >= inside.left() && rect.right() <= inside.right(),
                 qPrintable(name));
    }
    for (int i = 0; i < 5; ++i) {
        QQuickItem *row = itemInWindow(harness, QStringLiteral("accessCheckLine%1").arg(i));
        QVERIFY(row);
        auto *text = row->findChild<QQuickItem *>(QStringLiteral("accessCheckText"));
        const QRectF rect = sceneRect(text);
        QVERIFY2(rect.left() >= inside.left() && rect.right() <= inside.right(),
                 qPrintable(prop(text, "text").toString()));
        // The text is drawn whole, on as many lines as it needs.
        QVERIFY(prop(text, "contentWidth").toReal() <= text->width() + 0.5);
    }
    // The API's long line wraps at the narrowest width.
    auto *api = itemInWindow(harness, QStringLiteral("accessCheckLine3"))
                    ->findChild<QQuickItem *>(QStringLiteral("accessCheckText"));
    QVERIFY(prop(api, "lineCount").toInt() > 1);
}

QTEST_MAIN(TestAccessCheckDialog)
#include "tst_accesscheckdialog.moc"
