// The release dialog on the real scene, against the fake Google: one field per listing language
// of the app read when it opens (a spinner meanwhile), the release's name, what a click on
// "Enregistrer" keeps on the row and what a click on "Envoyer" then sends; the languages that
// cannot be read, and a language without a listing refused before the upload; laid out in a
// narrow and a wide window.
#include "aabbuilder.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storedsecrets.h"
#include "storedsignin.h"
#include "windowharness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.languages");
const QString token = QStringLiteral("play-access-token");

} // namespace

class TestReleaseDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyLanguageIsWrittenAndSent_data();
    void everyLanguageIsWrittenAndSent();
    void unreadLanguagesLeaveTheDefaultField();
    void unlistedLanguageIsRefusedBeforeTheUpload();

private:
    // Opens "Notes et déploiement…" from the first row's menu by clicks; the open dialog.
    QObject *openDialog(WindowHarness &harness);
    // Types the text into the item with real key presses.
    static void type(WindowHarness &harness, QQuickItem *item, const QString &text);
    QString bundle();

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestReleaseDialog::init() {
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(QStringLiteral("1//refresh"));
    m_oauth->setTokenOverride(
        FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Langues")},
                             {QStringLiteral("en-US"), QStringLiteral("Languages")}});
    m_play->setVersionCode(9);
    m_oauth->becomeGoogleForThisProcess();
    m_play->becomePlayForThisProcess();
}

void TestReleaseDialog::cleanup() {
    m_play.reset();
    m_oauth.reset();
    m_server.reset();
    m_data.reset();
}

QString TestReleaseDialog::bundle() {
    return AabBuilder::writeBundle(m_data->filePath(QStringLiteral("languages.aab")), package, 9);
}

QObject *TestReleaseDialog::openDialog(WindowHarness &harness) {
    QQuickItem *row = harness.row(0);
    if (!row)
        return nullptr;
    clickItem(harness.window(), qobject_cast<QQuickItem *>(
                                    WindowHarness::inRow(row, QStringLiteral("rowMenuButton"))));
    QObject *menu = WindowHarness::inRow(row, QStringLiteral("rowMenu"));
    if (!QTest::qWaitFor([&] { return prop(menu, "opened").toBool(); }, 5000))
        return nullptr;
    // The menu is placed in the frame after it opens.
    harness.settle();
    clickItem(harness.window(),
              qobject_cast<QQuickItem *>(WindowHarness::inRow(row, QStringLiteral("releaseItem"))));
    QObject *dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            dialog = WindowHarness::inRow(row, QStringLiteral("releaseDialog"));
            return dialog && prop(dialog, "opened").toBool();
        },
        5000);
    return dialog;
}

void TestReleaseDialog::type(WindowHarness &harness, QQuickItem *item, const QString &text) {
    clickItem(harness.window(), item);
    for (const QChar character : text)
        QTest::keyClick(harness.window(), character.toLatin1());
    harness.settle();
}

// The field of a language, found by its name in the dialog's scene.
static QQuickItem *fieldOf(QObject *dialog, const QString &language) {
    for (auto *item : dialog->findChildren<QQuickItem *>()) {
        if (item->objectName() == QStringLiteral("notesField_") + language)
            return item;
    }
    // The Repeater's fields are children of the column they are laid out in, in the items' tree.
    QObject *column = dialog->findChild<QObject *>(QStringLiteral("notesField_default"));
    auto *parent = column ? qobject_cast<QQuickItem *>(column)->parentItem() : nullptr;
    if (!parent)
        return nullptr;
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == QStringLiteral("notesField_") + language)
            return child;
    }
    return nullptr;
}

static QQuickItem *childNamed(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = childNamed(child, name))
            return found;
    }
    return nullptr;
}

// Whether the item lies wholly inside the window, as drawn.
static bool insideWindow(QQuickItem *item, QQuickWindow *window) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.left() >= 0 && box.top() >= 0 && box.right() <= window->width() + 0.5 &&
           box.bottom() <= window->height() + 0.5 && box.width() > 0;
}

void TestReleaseDialog::everyLanguageIsWrittenAndSent_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("460 px") << 460;
    QTest::newRow("1000 px") << 1000;
}

void TestReleaseDialog::everyLanguageIsWrittenAndSent() {
    QFETCH(int, width);
    // The languages' read takes a moment: the dialog shows it is waiting.
    m_play->setDelay(FakePlay::Step::details, 800);
    WindowHarness harness({}, QSize(width, 680));
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(bundle())});
    QTRY_COMPARE(harness.model().items().size(), 1);
    harness.settle();

    QObject *dialog = openDialog(harness);
    QVERIFY(dialog);
    auto *spinner = dialog->findChild<QQuickItem *>(QStringLiteral("languagesSpinner"));
    QVERIFY(spinner);
    QVERIFY(spinner->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!prop(dialog, "loading").toBool(), 10000);
    harness.settle();
    QVERIFY(!spinner->isVisible());
    QVERIFY(!dialog->findChild<QQuickItem *>(QStringLiteral("languagesError"))->isVisible());
    // The edit opened to read them is gone again.
    QCOMPARE(m_play->openEdits(), 0);

    // The default language first, named so; then en-US.
    auto *defaultField = dialog->findChild<QQuickItem *>(QStringLiteral("notesField_default"));
    QQuickItem *english = fieldOf(dialog, QStringLiteral("en-US"));
    QVERIFY(defaultField && english);
    QCOMPARE(prop(childNamed(defaultField, "notesLanguage"), "text").toString(),
             QStringLiteral("fr-FR (langue par défaut)"));
    QCOMPARE(prop(childNamed(english, "notesLanguage"), "text").toString(),
             QStringLiteral("en-US"));
    QVERIFY(english->mapToScene({0, 0}).y() > defaultField->mapToScene({0, 0}).y());

    type(harness, childNamed(defaultField, "notesArea"), QStringLiteral("Corrections"));
    type(harness, childNamed(english, "notesArea"), QStringLiteral("Fixes"));
    QCOMPARE(prop(childNamed(english, "notesCount"), "text").toString(), QStringLiteral("5 / 500"));
    auto *name = dialog->findChild<QQuickItem *>(QStringLiteral("releaseNameField"));
    type(harness, name, QStringLiteral("Printemps"));
    QCOMPARE(prop(dialog->findChild<QObject *>(QStringLiteral("releaseNameCount")), "text")
                 .toString(),
             QStringLiteral("9 / 50"));

    // Laid out inside the window at this width: every field, its label and the buttons.
    auto *save = dialog->findChild<QQuickItem *>(QStringLiteral("saveReleaseButton"));
    for (QQuickItem *item : {defaultField, english, name, save,
                             childNamed(english, "notesLanguage")})
        QVERIFY2(insideWindow(item, harness.window()), qPrintable(item->objectName()));
    QVERIFY(childNamed(english, "notesArea")->width() >= 150);

    clickItem(harness.window(), save);
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    const BuildItem kept = harness.model().items().first();
    QCOMPARE(kept.releaseNotes, std::optional(QStringLiteral("Corrections")));
    QCOMPARE(kept.releaseNotesByLanguage,
             std::optional(QMap<QString, QString>{{"en-US", "Fixes"}}));
    QCOMPARE(kept.releaseName, std::optional(QStringLiteral("Printemps")));

    clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                    harness.row(0), QStringLiteral("sendButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().first().status, BuildItem::Status::sent,
                              20000);
    QJsonObject release;
    for (const FakePlay::Edit &edit : m_play->edits()) {
        if (edit.committed)
            release = edit.tracks.value(QStringLiteral("internal")).first().toObject();
    }
    QCOMPARE(release.value("name").toString(), QStringLiteral("Printemps"));
    QCOMPARE(release.value("releaseNotes").toArray(),
             (QJsonArray{QJsonObject{{"language", "fr-FR"}, {"text", "Corrections"}},
                         QJsonObject{{"language", "en-US"}, {"text", "Fixes"}}}));
    QCOMPARE(m_play->openEdits(), 0);
}

// Play does not give the languages: the dialog says so in French and still takes the default
// language's notes.
void TestReleaseDialog::unreadLanguagesLeaveTheDefaultField() {
    m_play->setOverride(FakePlay::Step::details,
                        FakePlay::refusal(FakePlay::Refusal::permissionDenied));
    WindowHarness harness({}, QSize(460, 680));
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.model().intake()->takeIn(QList<QUrl>{QUrl::fromLocalFile(bundle())});
    QTRY_COMPARE(harness.model().items().size(), 1);
    harness.settle();
    QObject *dialog = openDialog(harness);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!prop(dialog, "loading").toBool(), 10000);
    harness.settle();
    auto *error = dialog->findChild<QQuickItem *>(QStringLiteral("languagesError"));
    QVERIFY(error->isVisible());
    const QString said = prop(error, "text").toString();
    QVERIFY2(said.startsWith(QStringLiteral("Les langues des fiches de l'application n'ont pas pu "
                                            "être lues (Ce compte n'a pas le droit de publier")),
             qPrintable(said));
    QVERIFY(said.endsWith(QStringLiteral("tu peux écrire les notes de la langue par défaut.")));
    QVERIFY(insideWindow(error, harness.window()));
    auto *defaultField = dialog->findChild<QQuickItem *>(QStringLiteral("notesField_default"));
    QCOMPARE(prop(childNamed(defaultField, "notesLanguage"), "text").toString(),
             QStringLiteral("Langue par défaut de l'application"));
    QVERIFY(!fieldOf(dialog, QStringLiteral("en-US")));
    type(harness, childNamed(defaultField, "notesArea"), QStringLiteral("Corrections"));
    clickItem(harness.window(),
              dialog->findChild<QQuickItem *>(QStringLiteral("saveReleaseButton")));
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QCOMPARE(harness.model().items().first().releaseNotes,
             std::optional(QStringLiteral("Corrections")));
    QVERIFY(!harness.model().items().first().releaseNotesByLanguage);
}

// Notes the row kept for de-DE, which the app has no listing in: the dialog marks the field;
// sent as they are, the send is refused in the edit before the upload, naming the languages.
void TestReleaseDialog::unlistedLanguageIsRefusedBeforeTheUpload() {
    BuildItem row = historyItem(package, BuildItem::Status::ready);
    row.filePath = bundle();
    row.releaseNotesByLanguage = QMap<QString, QString>{{"de-DE", "Korrekturen"}};
    WindowHarness harness({row}, QSize(1000, 680));
    QVERIFY(storeSignIn(*harness.model().account(), true, QStringLiteral("1//refresh")));
    harness.settle();
    QObject *dialog = openDialog(harness);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(!prop(dialog, "loading").toBool(), 10000);
    harness.settle();
    QQuickItem *german = fieldOf(dialog, QStringLiteral("de-DE"));
    QVERIFY(german);
    QCOMPARE(prop(childNamed(german, "notesLanguage"), "text").toString(),
             QStringLiteral("de-DE (pas de fiche sur Google Play : vide ce champ)"));
    QCOMPARE(prop(childNamed(german, "notesArea"), "text").toString(), QStringLiteral("Korrekturen"));
    clickItem(harness.window(),
              dialog->findChild<QQuickItem *>(QStringLiteral("cancelReleaseButton")));
    QTRY_VERIFY(!prop(dialog, "visible").toBool());

    clickItem(harness.window(), qobject_cast<QQuickItem *>(WindowHarness::inRow(
                                    harness.row(0), QStringLiteral("sendButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(harness.model().items().first().status, BuildItem::Status::failed,
                              20000);
    const QString detail = harness.model().items().first().detail.value_or(QString());
    QVERIFY2(detail.contains(QStringLiteral("la langue de-DE n'a pas de fiche")), qPrintable(detail));
    QVERIFY2(detail.contains(QStringLiteral("fr-FR, en-US")), qPrintable(detail));
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(m_play->requestCount(FakePlay::Step::uploadChunk), 0);
    QCOMPARE(m_play->openEdits(), 0);
}

QTEST_MAIN(TestReleaseDialog)
#include "tst_releasedialog.moc"
