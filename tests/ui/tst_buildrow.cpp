#include "aabbuilder.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "jarsigning.h"
#include "storedsecrets.h"
#include "windowharness.h"
#include "storedsignin.h"

#include <QAccessible>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QFontMetricsF>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool shownInRow(QQuickItem *row, const QString &objectName) {
    auto *item = qobject_cast<QQuickItem *>(WindowHarness::inRow(row, objectName));
    return item && item->isVisible();
}

QString rowText(QQuickItem *row, const QString &objectName) {
    return prop(WindowHarness::inRow(row, objectName), "text").toString();
}

} // namespace

class TestBuildRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void statusLine_data();
    void statusLine();
    void richTextShownLiterally();
    void sendButtonFollowsSignIn();
    void sendButtonStartsSend();
    void rowMenu();
    void refusalRows_data();
    void refusalRows();
    void refusalActionIsRemembered();
    void heldForReviewSaysWhatIsLeft();
    void releaseDialog();
    void debugSignedBundleSaysSoBeforeSending();
    void cancelButtonStopsTheSend();
    void declinedWarningsAreNoFailure();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestBuildRow::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
}

void TestBuildRow::cleanup() {
    m_data.reset();
}

void TestBuildRow::statusLine_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("track");
    QTest::addColumn<std::optional<QString>>("detail");
    QTest::addColumn<std::optional<QString>>("progress");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("icon"); // empty: a spinner instead
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sendTitle"); // empty: no send button
    QTest::addColumn<bool>("uploadBar");

    const std::optional<QString> none;
    QTest::newRow("ready") << "ready"
                           << "internal" << none << none << -1.0 << "circle.fill"
                           << "Prêt"
                           << "Envoyer" << false;
    QTest::newRow("uploading with progress")
        << "uploading"
        << "alpha" << none << std::optional<QString>(QStringLiteral("Upload de l'AAB…")) << 0.25
        << ""
        << "Upload de l'AAB…"
        << "" << true;
    QTest::newRow("uploading without progress") << "uploading"
                                                << "alpha" << none << none << -1.0 << ""
                                                << "Envoi…"
                                                << "" << false;
    QTest::newRow("sent") << "sent"
                          << "beta" << none << none << -1.0 << "checkmark.circle.fill"
                          << "Envoyé le 3 mai 2024 09:41 · Test ouvert (bêta)"
                          << "" << false;
    QTest::newRow("sent, unknown track")
        << "sent"
        << "qa-interne" << none << none << -1.0 << "checkmark.circle.fill"
        << "Envoyé le 3 mai 2024 09:41 · qa-interne"
        << "" << false;
    QTest::newRow("failed with detail")
        << "failed"
        << "production" << std::optional<QString>(QStringLiteral("Envoi interrompu")) << none
        << -1.0 << "xmark.octagon.fill"
        << "Envoi interrompu"
        << "Réessayer" << false;
    QTest::newRow("failed without detail")
        << "failed"
        << "production" << none << none << -1.0 << "xmark.octagon.fill"
        << "Échec"
        << "Réessayer" << false;
}

void TestBuildRow::statusLine() {
    QFETCH(QString, status);
    QFETCH(QString, track);
    QFETCH(std::optional<QString>, detail);
    QFETCH(std::optional<QString>, progress);
    QFETCH(double, fraction);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    QFETCH(QString, sendTitle);
    QFETCH(bool, uploadBar);

    const bool uploading = status == QLatin1String("uploading");
    BuildItem item = historyItem(
        QStringLiteral("com.example.row"),
        uploading ? BuildItem::Status::ready : *BuildItem::statusFromHistoryName(status), track);
    item.detail = detail;
    WindowHarness harness({item});
    if (uploading) {
        // Never saved as such: a send in progress is set on the live list.
        item.status = BuildItem::Status::uploading;
        harness.replaceRow(item);
        if (progress)
            harness.model().itemsModel()->setProgress(item.id, progress);
        if (fraction >= 0)
            harness.model().itemsModel()->setUploadFraction(item.id, fraction);
        harness.settle();
    }

    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    QCOMPARE(rowText(row, QStringLiteral("nameText")), QStringLiteral("com.example.row"));
    QCOMPARE(rowText(row, QStringLiteral("versionText")), QStringLiteral("1.4.2 (42)"));
    QCOMPARE(rowText(row, QStringLiteral("statusText")), text);
    QCOMPARE(shownInRow(row, QStringLiteral("statusIcon")), !icon.isEmpty());
    QCOMPARE(shownInRow(row, QStringLiteral("statusBusy")), icon.isEmpty());
    if (icon.isEmpty()) {
        // The spinner tells a screen reader what the send is doing.
        auto *spinner = qobject_cast<QQuickItem *>(
            WindowHarness::inRow(row, QStringLiteral("statusBusyAccessible")));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(spinner);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), text);
        QCOMPARE(spoken->role(), QAccessible::ProgressBar);
    }
    if (!icon.isEmpty())
        QCOMPARE(prop(WindowHarness::inRow(row, QStringLiteral("statusIcon")), "symbol").toString(),
                 icon);
    QCOMPARE(shownInRow(row, QStringLiteral("sendButton")), !sendTitle.isEmpty());
    if (!sendTitle.isEmpty())
        QCOMPARE(rowText(row, QStringLiteral("sendButton")), sendTitle);
    QCOMPARE(shownInRow(row, QStringLiteral("uploadBar")), uploadBar);
    if (uploadBar)
        QCOMPARE(prop(WindowHarness::inRow(row, QStringLiteral("uploadBar")), "value").toDouble(),
                 fraction);
    // Every row, the last one included, ends with its divider.
    QVERIFY(shownInRow(row, QStringLiteral("divider")));
    QVERIFY(shownInRow(row, QStringLiteral("rowMenuButton")));
}

void TestBuildRow::richTextShownLiterally() {
    BuildItem failed = historyItem(QStringLiteral("com.example.rich"), BuildItem::Status::failed);
    failed.detail = QStringLiteral("<b>x</b>");
    failed.appName = QStringLiteral("<i>Titre</i>");
    WindowHarness harness({failed});
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    for (const QString &name : {QStringLiteral("statusText"), QStringLiteral("nameText")}) {
        auto *label = qobject_cast<QQuickItem *>(WindowHarness::inRow(row, name));
        QVERIFY(label);
        const QString text = prop(label, "text").toString();
        // Drawn as the tags themselves, not as formatted text: as wide as the whole text.
        const QFontMetricsF metrics(prop(label, "font").value<QFont>());
        QVERIFY2(prop(label, "contentWidth").toReal() >= metrics.horizontalAdvance(text) * 0.9,
                 qPrintable(name));
    }
    QCOMPARE(rowText(row, QStringLiteral("nameText")), QStringLiteral("<i>Titre</i>"));
}

void TestBuildRow::sendButtonFollowsSignIn() {
    WindowHarness harness(
        {historyItem(QStringLiteral("com.example.a"), BuildItem::Status::ready),
         historyItem(QStringLiteral("com.example.b"), BuildItem::Status::failed)});
    const QString hint = QStringLiteral("Connecte-toi à Google d'abord");
    for (int index = 0; index < 2; ++index) {
        auto *button = qobject_cast<QQuickItem *>(
            WindowHarness::inRow(harness.row(index), QStringLiteral("sendButton")));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(
            prop(WindowHarness::inRow(harness.row(index), QStringLiteral("sendToolTip")), "text")
                .toString(),
            hint);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Description), hint);
    }

    // The hint shows on hover although the button is disabled.
    auto *button = qobject_cast<QQuickItem *>(
        WindowHarness::inRow(harness.row(0), QStringLiteral("sendButton")));
    QObject *tip = WindowHarness::inRow(harness.row(0), QStringLiteral("sendToolTip"));
    QVERIFY(!prop(tip, "visible").toBool());
    QTest::mouseMove(harness.window(), button->mapToScene(QPointF(5, 5)).toPoint());
    QTRY_VERIFY(prop(tip, "visible").toBool());

    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    for (int index = 0; index < 2; ++index) {
        auto *signedInButton = qobject_cast<QQuickItem *>(
            WindowHarness::inRow(harness.row(index), QStringLiteral("sendButton")));
        QVERIFY(signedInButton->isEnabled());
        QCOMPARE(
            prop(WindowHarness::inRow(harness.row(index), QStringLiteral("sendToolTip")), "text")
                .toString(),
            QString());
    }
    QTRY_VERIFY(!prop(tip, "visible").toBool());
}

void TestBuildRow::sendButtonStartsSend() {
    const BuildItem ready =
        historyItem(QStringLiteral("com.example.send"), BuildItem::Status::ready);
    WindowHarness harness({ready});
    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                    harness.row(0), QStringLiteral("sendButton"))));
    // Without a stored token the send cannot go far, but it was started on this row.
    QTRY_VERIFY(harness.model().items().first().status != BuildItem::Status::ready);
    QCOMPARE(harness.model().items().first().id, ready.id);
    QTRY_COMPARE(harness.model().items().first().status, BuildItem::Status::failed);
}

void TestBuildRow::rowMenu() {
    const QString existing = m_data->filePath(QStringLiteral("present.aab"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    BuildItem present = historyItem(QStringLiteral("com.example.present"), BuildItem::Status::sent);
    present.filePath = existing;
    BuildItem missing =
        historyItem(QStringLiteral("com.example.missing"), BuildItem::Status::uploading);
    missing.status = BuildItem::Status::ready;
    WindowHarness harness({present, missing});

    struct Case {
        int index;
        bool revealEnabled;
    };
    for (const Case &c : {Case{0, true}, Case{1, false}}) {
        QQuickItem *row = harness.row(c.index);
        clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                        row, QStringLiteral("rowMenuButton"))));
        QObject *menu = WindowHarness::inRow(row, QStringLiteral("rowMenu"));
        QTRY_VERIFY(prop(menu, "opened").toBool());
        QObject *reveal = WindowHarness::inRow(row, QStringLiteral("revealItem"));
        QObject *remove = WindowHarness::inRow(row, QStringLiteral("removeItem"));
        QCOMPARE(rowText(row, QStringLiteral("revealItem")),
                 QStringLiteral("Afficher dans le dossier"));
        QCOMPARE(prop(reveal, "enabled").toBool(), c.revealEnabled);
        QVERIFY(prop(remove, "enabled").toBool());
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!prop(menu, "visible").toBool());
    }

    // The file goes away while the row stays: the next opening sees it.
    QVERIFY(QFile::remove(existing));
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    QVERIFY(!prop(WindowHarness::inRow(row, QStringLiteral("revealItem")), "enabled").toBool());

    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("removeItem"))));
    QTRY_COMPARE(harness.model().itemCount(), 1);
    QCOMPARE(harness.model().items().first().id, missing.id);
}

void TestBuildRow::refusalRows_data() {
    QTest::addColumn<QString>("refusal"); // empty: none
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("verifyInMenu");
    QTest::newRow("draft app") << "draftApp"
                               << "L'application est encore à l'état de brouillon"
                               << "Envoyer en brouillon" << false;
    QTest::newRow("review by hand") << "reviewNotAutomatic"
                                    << "Google Play ne peut pas envoyer ces changements"
                                    << "Valider sans examen" << false;
    QTest::newRow("review automatic") << "reviewIsAutomatic"
                                      << "Google Play envoie les changements"
                                      << "Valider avec examen" << false;
    // Play never takes a version code twice: sending the same bundle again cannot help.
    QTest::newRow("version code used") << "versionCodeUsed"
                                       << "Le code de version 42 est déjà utilisé"
                                       << "" << false;
    QTest::newRow("commit unconfirmed") << "commitUnconfirmed"
                                        << "Envoi interrompu : la validation est partie"
                                        << "Vérifier sur Google Play" << true;
    QTest::newRow("not confirmed by the track") << "notConfirmed"
                                                << "Validation envoyée, mais le canal"
                                                << "Vérifier sur Google Play" << true;
    // As older versions wrote it: known by its text.
    QTest::newRow("cut off by a quit") << ""
                                       << "Envoi interrompu"
                                       << "Réessayer" << true;
    // Known by its name, whatever its text says.
    QTest::newRow("cut off, worded otherwise") << "interrupted"
                                               << "Envoi coupé net"
                                               << "Réessayer" << true;
    QTest::newRow("unknown refusal") << "fromALaterVersion"
                                     << "Échec"
                                     << "Réessayer" << false;
}

// A refusal's answer replaces "Réessayer"; Google's words are in the status tooltip.
void TestBuildRow::refusalRows() {
    QFETCH(QString, refusal);
    QFETCH(QString, detail);
    QFETCH(QString, button);
    QFETCH(bool, verifyInMenu);
    BuildItem item = historyItem(QStringLiteral("com.example.refused"), BuildItem::Status::failed,
                                 QStringLiteral("production"));
    item.detail = detail;
    const QString google = QStringLiteral("Google's <b>own</b> words.");
    if (!refusal.isEmpty()) {
        item.refusal = Refusal::fromHistoryName(refusal);
        item.googleMessage = google;
    }
    WindowHarness harness({item});
    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    QCOMPARE(rowText(row, QStringLiteral("statusText")), detail);
    QCOMPARE(shownInRow(row, QStringLiteral("sendButton")), !button.isEmpty());
    if (!button.isEmpty()) {
        QCOMPARE(rowText(row, QStringLiteral("sendButton")), button);
        QVERIFY(prop(WindowHarness::inRow(row, QStringLiteral("sendButton")), "enabled").toBool());
    }

    QObject *status = WindowHarness::inRow(row, QStringLiteral("statusText"));
    const QString tip =
        QQmlProperty::read(status, QStringLiteral("ToolTip.text"), qmlContext(status)).toString();
    QCOMPARE(tip,
             refusal.isEmpty() ? detail : detail + QStringLiteral("\n\nGoogle Play : ") + google);
    if (!refusal.isEmpty()) {
        QAccessibleInterface *spoken =
            QAccessible::queryAccessibleInterface(qobject_cast<QQuickItem *>(status));
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Description), google);
    }

    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QObject *menu = WindowHarness::inRow(row, QStringLiteral("rowMenu"));
    QTRY_VERIFY(prop(menu, "opened").toBool());
    QCOMPARE(shownInRow(row, QStringLiteral("verifyItem")), verifyInMenu);
    QCOMPARE(shownInRow(row, QStringLiteral("releaseItem")), !button.isEmpty());
}

// Committed without being sent for review, the changes wait in the Play Console: the row says
// so rather than a plain "Envoyé".
void TestBuildRow::heldForReviewSaysWhatIsLeft() {
    BuildItem held = historyItem(QStringLiteral("com.example.held"), BuildItem::Status::sent,
                                 QStringLiteral("production"));
    held.changesNotSentForReview = true;
    BuildItem reviewed = historyItem(QStringLiteral("com.example.reviewed"),
                                     BuildItem::Status::sent, QStringLiteral("production"));
    reviewed.changesNotSentForReview = false;
    WindowHarness harness({held, reviewed});
    harness.settle();
    QCOMPARE(rowText(harness.row(0), QStringLiteral("statusText")),
             QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · à envoyer en examen depuis "
                            "la Console"));
    QCOMPARE(rowText(harness.row(1), QStringLiteral("statusText")),
             QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production"));
}

// Pressing the answer remembers the choice on the row and sends it again to its track.
void TestBuildRow::refusalActionIsRemembered() {
    BuildItem item = historyItem(QStringLiteral("com.example.draft"), BuildItem::Status::failed,
                                 QStringLiteral("beta"));
    item.detail = QStringLiteral("L'application est encore à l'état de brouillon");
    item.refusal = Refusal::draftApp;
    WindowHarness harness({item});
    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    auto *button = qobject_cast<QQuickItem *>(
        WindowHarness::inRow(harness.row(0), QStringLiteral("sendButton")));
    QCOMPARE(prop(button, "text").toString(), QStringLiteral("Envoyer en brouillon"));
    clickItem(harness.window(), button);
    QTRY_VERIFY(harness.model().items().first().status != BuildItem::Status::failed ||
                harness.model().items().first().sendAsDraft.has_value());
    QCOMPARE(harness.model().items().first().sendAsDraft, std::optional<bool>(true));
    QCOMPARE(harness.model().items().first().track, QStringLiteral("beta"));
    // Without a stored sign-in the send fails at its first step, and the choice stays.
    QTRY_COMPARE(harness.model().items().first().status, BuildItem::Status::failed);
    QCOMPARE(harness.model().items().first().sendAsDraft, std::optional<bool>(true));
}

void TestBuildRow::releaseDialog() {
    BuildItem item = historyItem(QStringLiteral("com.example.notes"), BuildItem::Status::ready);
    WindowHarness harness({item});
    const auto openDialog = [&]() -> QObject * {
        QQuickItem *row = harness.row(0);
        clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                        row, QStringLiteral("rowMenuButton"))));
        QObject *menu = WindowHarness::inRow(row, QStringLiteral("rowMenu"));
        if (!QTest::qWaitFor([&] { return prop(menu, "opened").toBool(); }, 5000))
            return nullptr;
        auto *entry =
            qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("releaseItem")));
        if (!entry || prop(entry, "text").toString() != QStringLiteral("Notes et déploiement…"))
            return nullptr;
        clickItem(harness.window(), entry);
        QObject *dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                dialog = WindowHarness::inRow(row, QStringLiteral("releaseDialog"));
                return dialog && prop(dialog, "opened").toBool();
            },
            5000);
        return dialog;
    };

    // On a test track: notes only.
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    auto *notes = dialog->findChild<QQuickItem *>(QStringLiteral("notesArea"));
    auto *count = dialog->findChild<QObject *>(QStringLiteral("notesCount"));
    auto *save = dialog->findChild<QQuickItem *>(QStringLiteral("saveReleaseButton"));
    QVERIFY(notes && count && save);
    QVERIFY(!dialog->findChild<QQuickItem *>(QStringLiteral("rolloutRow"))->isVisible());
    QCOMPARE(prop(count, "text").toString(), QStringLiteral("0 / 500"));
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(notes);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Notes de version"));

    // Typed text is counted as Play counts it; more than 500 characters cannot be saved.
    notes->forceActiveFocus();
    for (const char key : QByteArray("Notes"))
        QTest::keyClick(harness.window(), key);
    QTRY_COMPARE(prop(notes, "text").toString(), QStringLiteral("Notes"));
    QCOMPARE(prop(count, "text").toString(), QStringLiteral("5 / 500"));
    notes->setProperty("text", QString(500, QLatin1Char('a')) + QStringLiteral("🚀"));
    harness.settle();
    QCOMPARE(prop(count, "text").toString(), QStringLiteral("501 / 500"));
    QVERIFY(!save->isEnabled());
    // Greyed on the screen, disabled for a screen reader as well, and its press does nothing.
    QAccessibleInterface *saveSpoken = QAccessible::queryAccessibleInterface(save);
    QVERIFY(saveSpoken && saveSpoken->actionInterface());
    QCOMPARE(saveSpoken->text(QAccessible::Name), QStringLiteral("Enregistrer"));
    QCOMPARE(saveSpoken->role(), QAccessible::Button);
    QVERIFY(saveSpoken->state().disabled);
    QVERIFY(!saveSpoken->state().focusable);
    saveSpoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    harness.settle();
    QVERIFY(prop(dialog, "visible").toBool());
    QVERIFY(!harness.model().items().first().releaseNotes);
    QVERIFY(dialog->findChild<QQuickItem *>(QStringLiteral("notesTooLong"))->isVisible());
    // The spaces and line ends around the notes are not sent: not counted either.
    notes->setProperty("text", QStringLiteral("\n ") + QString(500, QLatin1Char('a')) +
                                   QStringLiteral("  \n"));
    harness.settle();
    QCOMPARE(prop(count, "text").toString(), QStringLiteral("500 / 500"));
    QVERIFY(save->isEnabled());
    QVERIFY(!saveSpoken->state().disabled);
    // The dialog's controls are in the tree a screen reader walks, below the window.
    QAccessibleInterface *above = saveSpoken->parent();
    while (above && above->role() != QAccessible::Window)
        above = above->parent();
    QVERIFY(above);
    QCOMPARE(above->window(), harness.window());
    const QString kept = QStringLiteral("Corrige l'envoi 🚀\nDeuxième ligne");
    notes->setProperty("text", kept);
    harness.settle();
    QVERIFY(save->isEnabled());
    // Pressed by a screen reader, as a click would.
    saveSpoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QCOMPARE(harness.model().items().first().releaseNotes, std::optional<QString>(kept));
    QVERIFY(!harness.model().items().first().rolloutPercent);

    // On production: the rollout too, 100 % by default.
    harness.model().sending()->setSelectedTrack(PlayTrack::production);
    harness.settle();
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(prop(dialog->findChild<QQuickItem *>(QStringLiteral("notesArea")), "text").toString(),
             kept);
    auto *rolloutRow = dialog->findChild<QQuickItem *>(QStringLiteral("rolloutRow"));
    QVERIFY(rolloutRow->isVisible());
    auto *rollout = dialog->findChild<QQuickItem *>(QStringLiteral("rolloutBox"));
    QCOMPARE(prop(rollout, "value").toInt(), 100);
    QAccessibleInterface *rolloutSpoken = QAccessible::queryAccessibleInterface(rollout);
    QVERIFY(rolloutSpoken);
    QCOMPARE(rolloutSpoken->text(QAccessible::Name), QStringLiteral("Pourcentage de déploiement"));
    rollout->setProperty("value", 20);
    clickItem(harness.window(),
              dialog->findChild<QQuickItem *>(QStringLiteral("saveReleaseButton")));
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QCOMPARE(harness.model().items().first().rolloutPercent, std::optional<double>(20));

    // The menu shows the choices; a sent staged release says so in its text.
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    QCOMPARE(rowText(row, QStringLiteral("notesSummaryItem")),
             QStringLiteral("Notes : Corrige l'envoi 🚀 Deuxième li…"));
    QCOMPARE(rowText(row, QStringLiteral("rolloutSummaryItem")),
             QStringLiteral("Déploiement : 20 %"));
    QMetaObject::invokeMethod(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "close");

    BuildItem sent = harness.model().items().first();
    sent.status = BuildItem::Status::sent;
    sent.track = QStringLiteral("production");
    harness.replaceRow(sent);
    QCOMPARE(rowText(harness.row(0), QStringLiteral("statusText")),
             QStringLiteral("Envoyé le 3 mai 2024 09:41 · Production · 20 %"));
}


// A bundle signed with the debug key, dropped: the row says Play will refuse it before "Envoyer"
// is pressed, and "Détails du bundle…" shows the certificate with keytool's fingerprint.
void TestBuildRow::debugSignedBundleSaysSoBeforeSending() {
    const QString bundle = AabBuilder::writeSignedBundleWith(
        m_data->filePath(QStringLiteral("debug.aab")),
        AabBuilder::manifestFor(QStringLiteral("com.example.debug"), 4, QStringLiteral("1.0")), {},
        TestSigner::Key::debug);
    QVERIFY(!bundle.isEmpty());
    const QStringList fingerprints = JarSigning::keytoolFingerprints(bundle);
    QCOMPARE(fingerprints.size(), 2);
    const QString release = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("ok.aab")),
                                                    QStringLiteral("com.example.ok"), 5);

    WindowHarness harness;
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(release), QUrl::fromLocalFile(bundle)});
    QTRY_COMPARE(harness.model().itemCount(), 2);
    QQuickItem *debugRow = harness.row(1);
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    QTRY_VERIFY(shownInRow(debugRow, QStringLiteral("preflightLine")));
    QCOMPARE(rowText(debugRow, QStringLiteral("preflightText")),
             QStringLiteral("Certificat de débogage : Google Play le refusera"));
    // Not "Prêt" next to "Google Play le refusera": blocked, "Envoyer" disabled though signed
    // in, and the way out offered on the row.
    QCOMPARE(rowText(debugRow, QStringLiteral("statusText")), QStringLiteral("Bloqué"));
    QVERIFY(shownInRow(debugRow, QStringLiteral("sendButtonArea")));
    QVERIFY(!prop(WindowHarness::inRow(debugRow, QStringLiteral("sendButton")), "enabled").toBool());
    QVERIFY(shownInRow(debugRow, QStringLiteral("blockedDetailsButton")));
    // Nor does the model send it when asked all the same.
    harness.model().sending()->send(harness.model().items().at(1).id);
    QCOMPARE(harness.model().items().at(1).status, BuildItem::Status::ready);
    // The rows are checked in order: the release bundle's check is over, and found nothing.
    QVERIFY(!shownInRow(harness.row(0), QStringLiteral("preflightLine")));
    QCOMPARE(rowText(harness.row(0), QStringLiteral("statusText")), QStringLiteral("Prêt"));
    QVERIFY(!shownInRow(harness.row(0), QStringLiteral("blockedDetailsButton")));
    QVERIFY(prop(WindowHarness::inRow(harness.row(0), QStringLiteral("sendButton")), "enabled").toBool());

    clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                    debugRow, QStringLiteral("blockedDetailsButton"))));
    QTRY_VERIFY(harness.isShown(QStringLiteral("certSha256Value")));
    clickItem(harness.window(), harness.item(QStringLiteral("closeDetailsButton")));
    QTRY_VERIFY(!harness.isShown(QStringLiteral("bundleDetailsDialog")));

    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(debugRow, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(debugRow, QStringLiteral("rowMenu")), "opened").toBool());
    clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                    debugRow, QStringLiteral("bundleDetailsItem"))));
    QTRY_VERIFY(harness.isShown(QStringLiteral("certSha256Value")));
    QCOMPARE(prop(harness.find(QStringLiteral("certSha256Value")), "text").toString(),
             fingerprints.at(0));
    QCOMPARE(prop(harness.find(QStringLiteral("certSha1Value")), "text").toString(),
             fingerprints.at(1));
    QVERIFY(prop(harness.find(QStringLiteral("subjectValue")), "text")
                .toString()
                .contains(QStringLiteral("CN=Android Debug")));
    // Selectable, to be copied.
    QVERIFY(prop(harness.find(QStringLiteral("certSha256Value")), "selectByMouse").toBool());
    QCOMPARE(prop(harness.find(QStringLiteral("problemList")), "count").toInt(), 1);

    clickItem(harness.window(), harness.item(QStringLiteral("closeDetailsButton")));
    QTRY_VERIFY(!harness.isShown(QStringLiteral("bundleDetailsDialog")));
}

// "Annuler" on a row while it sends, clicked in the real scene, with the send going over the
// real HTTP client to the fake Google: the row reads "Envoi annulé" and offers "Envoyer" again;
// Play commits nothing and keeps no edit open.
void TestBuildRow::cancelButtonStopsTheSend() {
    FakeServer server;
    QVERIFY(server.listen());
    FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
    oauth.addRefreshToken(QStringLiteral("1//refresh"));
    const QString token = QStringLiteral("play-access-token");
    oauth.setTokenOverride(
        FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
    FakePlay play(server);
    play.setExpectedToken(token);
    const QString package = QStringLiteral("com.example.cancel");
    play.addApp(package);
    play.setVersionCode(7);
    // The upload's answer would come after 30 s.
    play.setDelay(FakePlay::Step::uploadChunk, 30000);
    oauth.becomeGoogleForThisProcess();
    play.becomePlayForThisProcess();
    const QString bundle =
        AabBuilder::writeBundle(m_data->filePath(QStringLiteral("cancel.aab")), package, 7);

    WindowHarness harness;
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(bundle)});
    QTRY_COMPARE(harness.model().items().size(), 1);
    harness.settle();
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    QVERIFY(!shownInRow(row, QStringLiteral("cancelButton")));
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("sendButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(play.requestCount(FakePlay::Step::uploadChunk), 1, 15000);
    harness.settle();
    QVERIFY(shownInRow(row, QStringLiteral("cancelButton")));
    QCOMPARE(rowText(row, QStringLiteral("cancelButton")), QStringLiteral("Annuler"));
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("cancelButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().first().status, BuildItem::Status::ready,
                              5000);
    harness.settle();
    QCOMPARE(rowText(row, QStringLiteral("statusText")), QStringLiteral("Envoi annulé"));
    // Not a failure: the ready row's own mark, and "Envoyer".
    QCOMPARE(prop(WindowHarness::inRow(row, QStringLiteral("statusIcon")), "symbol").toString(),
             QStringLiteral("circle.fill"));
    QCOMPARE(rowText(row, QStringLiteral("sendButton")), QStringLiteral("Envoyer"));
    QVERIFY(!shownInRow(row, QStringLiteral("cancelButton")));
    QCOMPARE(play.requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(play.openEdits(), 0);
}

// "Annuler l'envoi" in the real warnings dialog of a send: while the dialog waits the row says
// so and nothing is uploaded; declined, the row is ready to send again, in the ready row's
// colours, and Play keeps no edit open.
void TestBuildRow::declinedWarningsAreNoFailure() {
    FakeServer server;
    QVERIFY(server.listen());
    FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
    oauth.addRefreshToken(QStringLiteral("1//refresh"));
    const QString token = QStringLiteral("play-access-token");
    oauth.setTokenOverride(
        FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
    FakePlay play(server);
    play.setExpectedToken(token);
    const QString package = QStringLiteral("com.example.warned");
    play.addApp(package);
    // The internal track serves 40 already: a bundle numbered 7 is warned about.
    play.setPublishedTrack(package, QStringLiteral("internal"),
                           QJsonArray{QJsonObject{{"status", "completed"},
                                                  {"versionCodes", QJsonArray{"40"}}}});
    oauth.becomeGoogleForThisProcess();
    play.becomePlayForThisProcess();
    const QString bundle =
        AabBuilder::writeBundle(m_data->filePath(QStringLiteral("warned.aab")), package, 7);

    WindowHarness harness;
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(bundle)});
    QTRY_COMPARE(harness.model().items().size(), 1);
    harness.settle();
    QQuickItem *row = harness.row(0);
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("sendButton"))));
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model().preflight()->pendingWarnings().isEmpty() ||
                                 harness.model().items().first().status !=
                                     BuildItem::Status::uploading,
                             15000);
    QVERIFY2(!harness.model().preflight()->pendingWarnings().isEmpty(),
             qPrintable(harness.model().items().first().detail.value_or(QString())));
    QTRY_VERIFY(prop(harness.find(QStringLiteral("preflightWarningsDialog")), "opened").toBool());
    harness.settle();
    QCOMPARE(rowText(row, QStringLiteral("statusText")),
             QStringLiteral("En attente de ta confirmation…"));
    QCOMPARE(play.requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(play.requestCount(FakePlay::Step::uploadChunk), 0);

    clickItem(harness.window(), harness.item(QStringLiteral("cancelSendButton")));
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().first().status, BuildItem::Status::ready,
                              5000);
    harness.settle();
    QVERIFY(rowText(row, QStringLiteral("statusText")).startsWith(u"Envoi annulé"_qs));
    QCOMPARE(prop(WindowHarness::inRow(row, QStringLiteral("statusIcon")), "symbol").toString(),
             QStringLiteral("circle.fill"));
    QCOMPARE(rowText(row, QStringLiteral("sendButton")), QStringLiteral("Envoyer"));
    QVERIFY(prop(WindowHarness::inRow(row, QStringLiteral("sendButton")), "enabled").toBool());
    QCOMPARE(play.requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(play.requestCount(FakePlay::Step::commit), 0);
    QTRY_COMPARE(play.openEdits(), 0);
}

QTEST_MAIN(TestBuildRow)
#include "tst_buildrow.moc"
