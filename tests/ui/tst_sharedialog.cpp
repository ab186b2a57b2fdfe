// "Lien de partage interne…" in the real window, against the fake Google: opened from a row's
// menu by clicks, the upload's progress, then the link shown, selectable, and copied with
// "Copier", the certificate Play answers wrapping between its pairs; a refusal of Play's shown
// in French; the share's row at the top of the list with its link; the dialog laid out inside
// the window at the narrowest width and a large one.
#include "aabbuilder.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString token = QStringLiteral("play-access-token");

QQuickItem *itemOf(const WindowHarness &harness, const QString &name) {
    return qobject_cast<QQuickItem *>(findInWindow(harness, name));
}

// Each line of a TextEdit's text as laid out.
QStringList laidOutLines(QQuickItem *edit) {
    QStringList lines;
    auto *document = edit->property("textDocument").value<QQuickTextDocument *>();
    if (!document)
        return lines;
    for (QTextBlock block = document->textDocument()->begin(); block.isValid();
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append(block.text().mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

} // namespace

class TestShareDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void linkShownAndCopied();
    void refusalIsShown();
    void annulerStopsTheUpload();
    void dialogInsideTheWindow_data();
    void dialogInsideTheWindow();

private:
    [[nodiscard]] BuildItem bundleRow();
    // Opens the dialog from the first row's menu by clicks.
    void shareFromRow(WindowHarness &harness);

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestShareDialog::init() {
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
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
    StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);
}

void TestShareDialog::cleanup() {
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

BuildItem TestShareDialog::bundleRow() {
    BuildItem row = historyItem(package, BuildItem::Status::ready);
    row.versionCode = 57;
    row.versionName = QStringLiteral("1.0");
    row.filePath = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("app.aab")), package,
                                           57, QStringLiteral("1.0"));
    return row;
}

void TestShareDialog::shareFromRow(WindowHarness &harness) {
    QTRY_VERIFY(harness.model().account()->isSignedIn());
    harness.settle();
    QQuickItem *row = harness.row(0);
    QVERIFY(row);
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QTRY_VERIFY(prop(WindowHarness::inRow(row, QStringLiteral("rowMenu")), "opened").toBool());
    harness.settle();
    auto *entry = qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("shareItem")));
    QVERIFY(entry);
    QTRY_VERIFY(entry->isEnabled());
    clickItem(harness.window(), entry);
    QTRY_VERIFY(prop(findInWindow(harness, QStringLiteral("shareDialog")), "opened").toBool());
}

void TestShareDialog::linkShownAndCopied() {
    const BuildItem source = bundleRow();
    WindowHarness harness({source});
    // Signed in, the window reads the app's tracks for its track choice (an edit of its own,
    // deleted): the share itself adds none.
    QTRY_COMPARE(m_play->requestCount(FakePlay::Step::listTracks), 1);
    QTRY_COMPARE(m_play->openEdits(), 0);
    const int editsBefore = m_play->requestCount(FakePlay::Step::insertEdit);
    // The upload's answer is held back for a moment: the progress bar shows meanwhile.
    m_play->setDelay(FakePlay::Step::uploadChunk, 1500);
    shareFromRow(harness);
    QTRY_VERIFY(m_play->requestCount(FakePlay::Step::uploadChunk) == 1);
    harness.settle();
    QVERIFY(isShownInScene(itemOf(harness, QStringLiteral("shareProgress"))));
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("closeShareButton")), "text").toString(),
             QStringLiteral("Annuler"));

    QTRY_VERIFY_WITH_TIMEOUT(m_play->shares().size() == 1 &&
                                 !harness.model().shareController()->downloadUrl().isEmpty(),
                             10000);
    harness.settle();
    const QString link = m_play->shares().first().downloadUrl;
    QQuickItem *shown = itemOf(harness, QStringLiteral("shareLink"));
    QVERIFY(shown && isShownInScene(shown));
    QCOMPARE(shown->property("text").toString(), link);
    QVERIFY(shown->property("selectByMouse").toBool());
    QVERIFY(!isShownInScene(itemOf(harness, QStringLiteral("shareProgress"))));
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("closeShareButton")), "text").toString(),
             QStringLiteral("Fermer"));

    QGuiApplication::clipboard()->clear();
    clickItem(harness.window(), itemOf(harness, QStringLiteral("copyLinkButton")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("copyLinkButton")), "text").toString(),
             QStringLiteral("Copié"));

    // The certificate as Play gave it, cut between its pairs only.
    QQuickItem *certificate = itemOf(harness, QStringLiteral("shareCertificate"));
    QVERIFY(certificate && isShownInScene(certificate));
    const QString fingerprint = FakePlay::sharingCertificate(package);
    QCOMPARE(QString(certificate->property("text").toString()).remove(QChar(0x200B)), fingerprint);
    const QStringList lines = laidOutLines(certificate);
    // 32 pairs do not hold on one line of the dialog: it wraps, and only between pairs.
    QVERIFY2(lines.size() > 1, qPrintable(lines.join(QLatin1Char('|'))));
    for (const QString &line : lines) {
        const QString plain = QString(line).remove(QChar(0x200B)).trimmed();
        const QString pairs = plain.endsWith(QLatin1Char(':')) ? plain.chopped(1) : plain;
        for (const QString &pair : pairs.split(QLatin1Char(':')))
            QVERIFY2(pair.size() == 2, qPrintable(QStringLiteral("line « %1 »").arg(line)));
    }

    // Nothing of an edit on Play; the share's row at the top, with its link.
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), editsBefore);
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(harness.model().itemCount(), 2);
    const BuildItem shared = harness.model().items().first();
    QVERIFY(shared.isShared());
    QCOMPARE(shared.shareDownloadUrl, std::optional(link));
    QCOMPARE(harness.model().items().at(1), source);

    clickItem(harness.window(), itemOf(harness, QStringLiteral("closeShareButton")));
    QTRY_VERIFY(!prop(findInWindow(harness, QStringLiteral("shareDialog")), "visible").toBool());
    harness.settle();
    QQuickItem *row = harness.row(0);
    QCOMPARE(prop(WindowHarness::inRow(row, QStringLiteral("shareLinkText")), "text").toString(),
             link);
    QVERIFY(prop(WindowHarness::inRow(row, QStringLiteral("statusText")), "text")
                .toString()
                .startsWith(QStringLiteral("Lien de partage interne créé le ")));
    // Never sent again.
    QVERIFY(!prop(WindowHarness::inRow(row, QStringLiteral("sendButtonArea")), "visible").toBool());
    QVERIFY(harness.model().waitUntilSaved(std::chrono::seconds(10)));
    const QList<BuildItem> saved = Storage::read();
    QCOMPARE(saved.size(), 2);
    QVERIFY(saved.first().isShared());
}

void TestShareDialog::refusalIsShown() {
    WindowHarness harness({bundleRow()});
    m_play->failNext(FakePlay::Step::shareBundle, 1,
                     FakePlay::refusal(FakePlay::Refusal::permissionDenied));
    shareFromRow(harness);
    QTRY_VERIFY(!harness.model().shareController()->error().isEmpty());
    harness.settle();
    QQuickItem *error = itemOf(harness, QStringLiteral("shareError"));
    QVERIFY(error && isShownInScene(error));
    const QString text = error->property("text").toString();
    // What happened and what to do, in French.
    QVERIFY2(text.contains(QStringLiteral("Play Console")), qPrintable(text));
    QVERIFY(!isShownInScene(itemOf(harness, QStringLiteral("copyLinkButton"))));
    QCOMPARE(harness.model().itemCount(), 1);
    QVERIFY(m_play->shares().isEmpty());
}

// "Annuler" during the upload: the transfer stops, the dialog says so, no row comes in.
void TestShareDialog::annulerStopsTheUpload() {
    WindowHarness harness({bundleRow()});
    // Play's answer would come long after the test: only the cancel ends the wait.
    m_play->setDelay(FakePlay::Step::uploadChunk, 600000);
    shareFromRow(harness);
    QTRY_VERIFY(m_play->requestCount(FakePlay::Step::uploadChunk) == 1);
    harness.settle();
    QCOMPARE(prop(findInWindow(harness, QStringLiteral("closeShareButton")), "text").toString(),
             QStringLiteral("Annuler"));
    clickItem(harness.window(), itemOf(harness, QStringLiteral("closeShareButton")));
    QTRY_COMPARE(harness.model().shareController()->error(), QStringLiteral("Partage annulé"));
    harness.settle();
    QVERIFY(isShownInScene(itemOf(harness, QStringLiteral("shareError"))));
    QVERIFY(!harness.model().shareController()->isSharing());
    QCOMPARE(harness.model().itemCount(), 1);
}

void TestShareDialog::dialogInsideTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrowest") << QSize(460, 560);
    QTest::newRow("large") << QSize(1000, 800);
}

void TestShareDialog::dialogInsideTheWindow() {
    QFETCH(QSize, size);
    WindowHarness harness({bundleRow()}, size);
    shareFromRow(harness);
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model().shareController()->downloadUrl().isEmpty(), 10000);
    harness.settle();
    QQuickItem *content = qobject_cast<QObject *>(findInWindow(harness, QStringLiteral("shareDialog")))
                              ->property("contentItem")
                              .value<QQuickItem *>();
    QVERIFY(content);
    QQuickItem *popupItem = content->parentItem();
    QVERIFY(popupItem);
    const QRectF window(0, 0, harness.window()->width(), harness.window()->height());
    QVERIFY(window.contains(sceneRect(popupItem)));
    QList<QQuickItem *> named;
    collectShownNamed(popupItem, named);
    QVERIFY(named.size() >= 4);
    const QRectF inside = sceneRect(popupItem).adjusted(-1, -1, 1, 1);
    for (QQuickItem *item : named) {
        QVERIFY2(inside.contains(sceneRect(item)),
                 qPrintable(QStringLiteral("%1 [%2, %3 %4×%5] outside the dialog")
                                .arg(item->objectName())
                                .arg(sceneRect(item).x())
                                .arg(sceneRect(item).y())
                                .arg(sceneRect(item).width())
                                .arg(sceneRect(item).height())));
    }
}

QTEST_MAIN(TestShareDialog)
#include "tst_sharedialog.moc"
