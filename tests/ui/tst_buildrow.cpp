#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QAccessible>
#include <QFile>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

QVariant prop(QObject *object, const char *name) {
    return object ? object->property(name) : QVariant();
}

bool shownInRow(QQuickItem *row, const QString &objectName) {
    auto *item = qobject_cast<QQuickItem *>(WindowHarness::inRow(row, objectName));
    return item && item->isVisible();
}

QString rowText(QQuickItem *row, const QString &objectName) {
    return prop(WindowHarness::inRow(row, objectName), "text").toString();
}

void clickItem(QQuickWindow *window, QQuickItem *item) {
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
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

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestBuildRow::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::shared().refreshAccount);
    StoredSecrets::remove(GoogleAuth::shared().emailAccount);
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
        uploading ? BuildItem::Status::ready : *BuildItem::statusFromRawValue(status), track);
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

    harness.model().setIsSignedIn(true);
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
    harness.model().setIsSignedIn(true);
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
                 QStringLiteral("Afficher dans le Finder"));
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

QTEST_MAIN(TestBuildRow)
#include "tst_buildrow.moc"
