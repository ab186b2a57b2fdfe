#include "aabbuilder.h"
#include "googleauth.h"
#include "mainwindow.h"
#include "storage.h"
#include "storedsecrets.h"
#include "windowharness.h"
#include "storedsignin.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// Sends a whole drag over the window at a point: enter, move, then drop. Returns whether the
// window accepted the drag when it entered.
bool dragOver(QQuickWindow *window, QMimeData *mime, QPoint point) {
    QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    return enter.isAccepted() && move.isAccepted();
}

void drop(QQuickWindow *window, QMimeData *mime, QPoint point) {
    QDropEvent event(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyStateUntilFirstIntakeThenFilter();
    void loadingStateUntilTheHistoryIsRead();
    void staleFilterShowsEmptyListNotEmptyState();
    void accountControlForms();
    void accountTextWithAndWithoutStoredEmail();
    void signOutDeletesBothItems();
    void bannersTogetherUpdateAbove();
    void packagedInstallOnlyAnnounces();
    void notesLineOnlyWithNotes_data();
    void notesLineOnlyWithNotes();
    void trackChoiceWritesModel();
    void minimumContentSize();
    void dropHandsEachFileToModel();
    void dropIgnoresDragsWithoutFiles();
    void dropRefusesWebLinks();
    void menuCommands();
    void addButtonOpensFileDialog();
    void pickerAddsSeveralFilesAtOnce();
    void windowsShareTheModel();
    void messageBannerCloses();
    void signInCanBeCancelled();
    void quitPressActionQuits();
    void quitAsksWhileSending_data();
    void quitAsksWhileSending();

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestMainWindow::init() {
    // A fresh history and no account for every test.
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
}

void TestMainWindow::cleanup() {
    m_data.reset();
}

void TestMainWindow::emptyStateUntilFirstIntakeThenFilter() {
    WindowHarness harness;
    QVERIFY(harness.isShown(QStringLiteral("emptyState")));
    QVERIFY(!harness.isShown(QStringLiteral("buildList")));
    // The invitation sits in the middle of the window's width.
    QQuickItem *choose = harness.item(QStringLiteral("chooseFilesButton"));
    QVERIFY(choose);
    const QPointF centre = choose->mapToScene(QPointF(choose->width() / 2, 0));
    QVERIFY2(
        qAbs(centre.x() - harness.window()->width() / 2.0) <= 1.0,
        qPrintable(
            QStringLiteral("centre at %1 of %2").arg(centre.x()).arg(harness.window()->width())));
    QVERIFY(!harness.isShown(QStringLiteral("filterPicker")));

    const QString bundle =
        AabBuilder::writeBundle(m_data->filePath(QStringLiteral("one.aab")),
                                QStringLiteral("com.example.one"), 3, QStringLiteral("1.0"));
    QVERIFY(!bundle.isEmpty());
    harness.model().intake()->takeIn(QUrl::fromLocalFile(bundle));
    QTRY_COMPARE(harness.model().itemCount(), 1);
    harness.settle();

    QVERIFY(!harness.isShown(QStringLiteral("emptyState")));
    QVERIFY(harness.isShown(QStringLiteral("buildList")));
    QVERIFY(harness.isShown(QStringLiteral("filterPicker")));
    QObject *picker = harness.find(QStringLiteral("filterPicker"));
    QCOMPARE(prop(picker, "count").toInt(), 2);
    for (const auto &[index, text] : {std::pair{0, QStringLiteral("Toutes les apps")},
                                      std::pair{1, QStringLiteral("com.example.one")}}) {
        QString entry;
        QVERIFY(QMetaObject::invokeMethod(picker, "textAt", Q_RETURN_ARG(QString, entry),
                                          Q_ARG(int, index)));
        QCOMPARE(entry, text);
    }
    QCOMPARE(prop(picker, "currentIndex").toInt(), 0);
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("Toutes les apps"));
}

// The window shows at once; until the history is read it says so, without the invitation to
// drop files (which would be wrong for a history that has rows), then shows the rows.
void TestMainWindow::loadingStateUntilTheHistoryIsRead() {
    keepUpdateCheckLocal();
    QVERIFY(!Storage::save(
        {historyItem(QStringLiteral("com.example.kept"), BuildItem::Status::sent)}));
    QQmlEngine engine;
    AppModel model;
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    QVERIFY(window);
    auto shown = [&window](const char *name) {
        const auto *item = window->findChild<QQuickItem *>(QLatin1String(name));
        return item && item->isVisible();
    };
    window->show();
    model.start();
    // Nothing has run the event loop yet: the history cannot have been delivered.
    QVERIFY(shown("loadingState"));
    QCOMPARE(prop(window->findChild<QObject *>(QStringLiteral("loadingState")), "text").toString(),
             QStringLiteral("Chargement de l'historique…"));
    QVERIFY(!shown("emptyState"));
    QVERIFY(!shown("buildList"));
    QTRY_VERIFY(!model.isLoadingHistory());
    QVERIFY(!shown("loadingState"));
    QVERIFY(!shown("emptyState"));
    QVERIFY(shown("buildList"));
    QCOMPARE(model.itemCount(), 1);
    window.reset();
}

void TestMainWindow::staleFilterShowsEmptyListNotEmptyState() {
    const BuildItem one = historyItem(QStringLiteral("com.example.one"), BuildItem::Status::ready);
    const BuildItem two = historyItem(QStringLiteral("com.example.two"), BuildItem::Status::sent);
    WindowHarness harness({one, two});
    QObject *picker = harness.find(QStringLiteral("filterPicker"));
    QVERIFY(picker);

    // Choosing an entry writes the filter; the list shrinks to that package.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2));
    QCOMPARE(harness.model().filterPackage(),
             std::optional<QString>(QStringLiteral("com.example.two")));
    harness.settle();
    QCOMPARE(prop(harness.find(QStringLiteral("buildList")), "count").toInt(), 1);
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("com.example.two"));

    harness.model().remove(two);
    harness.settle();
    QCOMPARE(harness.model().filterPackage(),
             std::optional<QString>(QStringLiteral("com.example.two")));
    QVERIFY(harness.isShown(QStringLiteral("buildList")));
    QVERIFY(!harness.isShown(QStringLiteral("emptyState")));
    QCOMPARE(prop(harness.find(QStringLiteral("buildList")), "count").toInt(), 0);

    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0));
    QCOMPARE(harness.model().filterPackage(), std::nullopt);
    harness.settle();
    QCOMPARE(prop(harness.find(QStringLiteral("buildList")), "count").toInt(), 1);

    // Without rows the choice is hidden, but a filter that was set stays set.
    harness.model().setFilterPackage(QStringLiteral("com.example.one"));
    harness.model().remove(one);
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("filterPicker")));
    QVERIFY(harness.isShown(QStringLiteral("emptyState")));
    QCOMPARE(harness.model().filterPackage(),
             std::optional<QString>(QStringLiteral("com.example.one")));
}

void TestMainWindow::accountControlForms() {
    qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id.apps.example");
    qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    auto restore = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
    });

    WindowHarness harness;
    QVERIFY(harness.isShown(QStringLiteral("signInButton")));
    QVERIFY(!harness.isShown(QStringLiteral("signInBusy")));
    QVERIFY(!harness.isShown(QStringLiteral("accountMenuButton")));

    clickItem(harness.window(), harness.item(QStringLiteral("signInButton")));
    QTRY_VERIFY(harness.model().account()->isAuthenticating());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("signInBusy")));
    QVERIFY(!harness.isShown(QStringLiteral("signInButton")));

    // Signed in wins over a running sign-in.
    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("accountMenuButton")));
    QVERIFY(!harness.isShown(QStringLiteral("signInBusy")));
    QVERIFY(storeSignIn(*harness.model().account(), false));

    // The browser refuses: the sign-in ends and the button comes back.
    QTRY_COMPARE(browser.opened.size(), 1);
    const QUrlQuery authorisation(browser.opened.first());
    QUrl redirect(authorisation.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    answer.addQueryItem(QStringLiteral("state"),
                        authorisation.queryItemValue(QStringLiteral("state")));
    redirect.setQuery(answer);
    QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(redirect)));
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model().account()->isAuthenticating(), 10000);
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("signInButton")));
    QVERIFY(!harness.isShown(QStringLiteral("signInBusy")));
}

void TestMainWindow::accountTextWithAndWithoutStoredEmail() {
    WindowHarness harness;
    QVERIFY(storeSignIn(*harness.model().account(), true));
    harness.settle();
    QCOMPARE(prop(harness.find(QStringLiteral("accountText")), "text").toString(),
             QStringLiteral("Connecté"));

    QVERIFY(storeSignIn(*harness.model().account(), false));
    StoredSecrets::setString(QStringLiteral("<i>dev</i>@exemple.fr"),
                             GoogleAuth::instance().emailAccount);
    QVERIFY(storeSignIn(*harness.model().account(), true));
    QObject *label = harness.find(QStringLiteral("accountText"));
    QTRY_COMPARE(prop(label, "text").toString(), QStringLiteral("<i>dev</i>@exemple.fr"));
    QCOMPARE(prop(label, "textFormat").toInt(), int(Qt::PlainText));
}

void TestMainWindow::signOutDeletesBothItems() {
    StoredSecrets::setString(QStringLiteral("refresh-token-value"),
                             GoogleAuth::instance().refreshAccount);
    StoredSecrets::setString(QStringLiteral("dev@exemple.fr"), GoogleAuth::instance().emailAccount);
    WindowHarness harness;
    QVERIFY(harness.model().account()->isSignedIn());
    QCOMPARE(prop(harness.find(QStringLiteral("accountText")), "text").toString(),
             QStringLiteral("dev@exemple.fr"));

    clickItem(harness.window(), harness.item(QStringLiteral("accountMenuButton")));
    QTRY_VERIFY(prop(harness.find(QStringLiteral("accountMenu")), "opened").toBool());
    auto *signOut = harness.item(QStringLiteral("signOutItem"));
    QVERIFY(signOut);
    clickItem(harness.window(), signOut);

    QTRY_VERIFY(!harness.model().account()->isSignedIn());
    QCOMPARE(StoredSecrets::get(GoogleAuth::instance().refreshAccount), std::nullopt);
    QCOMPARE(StoredSecrets::get(GoogleAuth::instance().emailAccount), std::nullopt);
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("signInButton")));
}

// A packaged install only announces the offer: the package manager installs it, the window
// offers no "Installer" and installs nothing when asked.
void TestMainWindow::packagedInstallOnlyAnnounces() {
    Updater::InstallTarget packaged;
    packaged.kind = Updater::InstallKind::packageManager;
    packaged.quit = [] { QFAIL("a packaged install must not quit to update"); };
    WindowHarness harness({}, {620, 680}, packaged);
    harness.model().updates()->setPendingUpdate(
        Updater::Manifest{QStringLiteral("2.0.1"), QStringLiteral("https://exemple.fr/v.zip"),
                          QStringLiteral("00"), QStringLiteral("Corrections"), std::nullopt});
    harness.settle();

    QVERIFY(harness.isShown(QStringLiteral("updateBanner")));
    QCOMPARE(prop(harness.find(QStringLiteral("updateTitle")), "text").toString(),
             QStringLiteral("Vantrove 2.0.1 est disponible\u00a0: mets-le à jour avec ton "
                            "gestionnaire de paquets (apt)."));
    QVERIFY(!harness.isShown(QStringLiteral("installButton")));
    QVERIFY(harness.isShown(QStringLiteral("dismissUpdateButton")));
    // Even asked directly, nothing starts.
    harness.model().updates()->installUpdate();
    harness.settle();
    QVERIFY(!harness.model().updates()->isUpdating());
    QVERIFY(!harness.isShown(QStringLiteral("updateProgress")));
}

void TestMainWindow::bannersTogetherUpdateAbove() {
    WindowHarness harness;
    QVERIFY(!harness.isShown(QStringLiteral("updateBanner")));
    QVERIFY(!harness.isShown(QStringLiteral("messageBanner")));

    // A file that is not a bundle is taken by the window and refused by the model.
    const QString zipPath = m_data->filePath(QStringLiteral("notes.zip"));
    QVERIFY(AabBuilder::writeZip(zipPath, {{QStringLiteral("a.txt"), "a"}}));
    harness.model().intake()->takeIn(QUrl::fromLocalFile(zipPath));
    QTRY_VERIFY(harness.model().message().has_value());
    harness.model().updates()->setPendingUpdate(
        Updater::Manifest{QStringLiteral("2.0.1"), QStringLiteral("https://exemple.fr/v.zip"),
                          std::nullopt, QStringLiteral("Corrections")});
    harness.settle();

    QVERIFY(harness.isShown(QStringLiteral("updateBanner")));
    QVERIFY(harness.isShown(QStringLiteral("messageBanner")));
    QVERIFY(harness.item(QStringLiteral("updateBanner"))->y() <
            harness.item(QStringLiteral("messageBanner"))->y());
    QCOMPARE(prop(harness.find(QStringLiteral("updateTitle")), "text").toString(),
             QStringLiteral("Mise à jour disponible — v2.0.1"));
    QCOMPARE(prop(harness.find(QStringLiteral("messageText")), "text").toString(),
             *harness.model().message());
    QVERIFY(harness.isShown(QStringLiteral("installButton")));

    // The dismiss button is the only control that clears the offer.
    QAccessibleInterface *dismiss =
        QAccessible::queryAccessibleInterface(harness.item(QStringLiteral("dismissUpdateButton")));
    QVERIFY(dismiss);
    QCOMPARE(dismiss->text(QAccessible::Name), QStringLiteral("Fermer"));
    clickItem(harness.window(), harness.item(QStringLiteral("dismissUpdateButton")));
    QCOMPARE(harness.model().updates()->pendingUpdate(), std::nullopt);
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("updateBanner")));
    QVERIFY(harness.isShown(QStringLiteral("messageBanner")));
}

void TestMainWindow::notesLineOnlyWithNotes_data() {
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("notes") << std::optional<QString>(QStringLiteral("Envoi plus rapide")) << true;
    QTest::newRow("empty notes") << std::optional<QString>(QString()) << false;
    QTest::newRow("no notes") << std::optional<QString>() << false;
}

void TestMainWindow::notesLineOnlyWithNotes() {
    QFETCH(std::optional<QString>, notes);
    QFETCH(bool, shown);
    WindowHarness harness;
    harness.model().updates()->setPendingUpdate(Updater::Manifest{
        QStringLiteral("3.0"), QStringLiteral("https://exemple.fr/v.zip"), std::nullopt, notes});
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("updateBanner")));
    QCOMPARE(harness.isShown(QStringLiteral("updateNotes")), shown);
    if (shown)
        QCOMPARE(prop(harness.find(QStringLiteral("updateNotes")), "text").toString(), *notes);
}

void TestMainWindow::trackChoiceWritesModel() {
    WindowHarness harness;
    QObject *picker = harness.find(QStringLiteral("trackPicker"));
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("Test interne"));
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2));
    QCOMPARE(harness.model().sending()->selectedTrack(), PlayTrack(PlayTrack::beta));
    harness.model().sending()->setSelectedTrack(PlayTrack::production);
    harness.settle();
    QCOMPARE(prop(picker, "displayText").toString(), QStringLiteral("Production"));
}

void TestMainWindow::minimumContentSize() {
    WindowHarness harness;
    QQuickWindow *window = harness.window();
    QQuickItem *content = harness.item(QStringLiteral("contentView"));
    QVERIFY(content);
    // The limits are those of the content area: the menu bar comes on top of them.
    const QSize minimum = window->minimumSize();
    QCOMPARE(minimum.width(), 460);
    QCOMPARE(minimum.height() - harness.item(QStringLiteral("menuBar"))->height(), 520.0);

    window->resize(minimum);
    QTRY_COMPARE(window->size(), minimum);
    harness.settle();
    QCOMPARE(content->width(), 460.0);
    QCOMPARE(content->height(), 520.0);

    window->resize(900, 1000);
    QTRY_COMPARE(window->size(), QSize(900, 1000));
}

void TestMainWindow::dropHandsEachFileToModel() {
    WindowHarness harness;
    const QList<QUrl> urls{
        QUrl::fromLocalFile(AabBuilder::writeBundle(m_data->filePath(QStringLiteral("a.aab")),
                                                    QStringLiteral("com.example.a"), 1)),
        QUrl::fromLocalFile(AabBuilder::writeBundle(m_data->filePath(QStringLiteral("b.aab")),
                                                    QStringLiteral("com.example.b"), 2)),
        QUrl::fromLocalFile(AabBuilder::writeBundle(m_data->filePath(QStringLiteral("c.aab")),
                                                    QStringLiteral("com.example.c"), 3)),
    };
    QMimeData mime;
    mime.setUrls(urls);
    // In the window's margin, outside every control.
    const QPoint margin =
        harness.item(QStringLiteral("contentView"))->mapToScene(QPointF(6, 300)).toPoint();
    QVERIFY(dragOver(harness.window(), &mime, margin));
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("dropFrame")));
    QVERIFY(!harness.item(QStringLiteral("dropFrame"))->isEnabled());

    drop(harness.window(), &mime, margin);
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("dropFrame")));
    QTRY_COMPARE(harness.model().itemCount(), 3);
    QStringList packages = harness.model().packageListModel()->names();
    QCOMPARE(packages,
             QStringList({QStringLiteral("com.example.a"), QStringLiteral("com.example.b"),
                          QStringLiteral("com.example.c")}));
    // In the order dropped, the first on top.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(harness.model().items().at(row).packageName, packages.at(row));
    // Each file was taken in once.
    QTest::qWait(200);
    QCOMPARE(harness.model().itemCount(), 3);
}

void TestMainWindow::dropIgnoresDragsWithoutFiles() {
    WindowHarness harness;
    QMimeData mime;
    mime.setText(QStringLiteral("/tmp/a.aab"));
    const QPoint centre(harness.window()->width() / 2, harness.window()->height() / 2);
    QVERIFY(!dragOver(harness.window(), &mime, centre));
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("dropFrame")));
    drop(harness.window(), &mime, centre);
    QTest::qWait(200);
    QCOMPARE(harness.model().itemCount(), 0);
    QCOMPARE(harness.model().message(), std::nullopt);
}

void TestMainWindow::dropRefusesWebLinks() {
    WindowHarness harness;
    const QPoint centre(harness.window()->width() / 2, harness.window()->height() / 2);
    // Only links: refused like a drag without files.
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://example.com/app.aab"))});
    QVERIFY(!dragOver(harness.window(), &links, centre));
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("dropFrame")));
    drop(harness.window(), &links, centre);
    QTest::qWait(200);
    QCOMPARE(harness.model().itemCount(), 0);
    QCOMPARE(harness.model().message(), std::nullopt);

    // Files and links together: the files are taken, the links left out.
    const QString bundle = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("mixed.aab")),
                                                   QStringLiteral("com.example.mixed"), 1);
    QMimeData mixed;
    mixed.setUrls({QUrl(QStringLiteral("https://example.com/other.aab")),
                   QUrl::fromLocalFile(bundle), QUrl(QStringLiteral("ftp://example.com/x.aab"))});
    QVERIFY(dragOver(harness.window(), &mixed, centre));
    drop(harness.window(), &mixed, centre);
    QTRY_COMPARE(harness.model().itemCount(), 1);
    QTest::qWait(200);
    QCOMPARE(harness.model().itemCount(), 1);
    QCOMPARE(harness.model().packageListModel()->names(), QStringList{QStringLiteral("com.example.mixed")});
    QCOMPARE(harness.model().message(), std::nullopt);
}

void TestMainWindow::menuCommands() {
    WindowHarness harness;
    QObject *check = harness.find(QStringLiteral("checkUpdatesItem"));
    QVERIFY(check);
    QCOMPARE(prop(check, "text").toString(), QStringLiteral("Rechercher les mises à jour…"));
    // The feed is a closed local port: a manual check reports its failure in the message line.
    QMetaObject::invokeMethod(check, "triggered");
    QTRY_VERIFY(harness.model().message().has_value());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("messageBanner")));

    QObject *about = harness.find(QStringLiteral("aboutItem"));
    QVERIFY(about);
    QMetaObject::invokeMethod(about, "triggered");
    QTRY_VERIFY(prop(harness.find(QStringLiteral("aboutDialog")), "opened").toBool());
    QCOMPARE(prop(harness.find(QStringLiteral("aboutVersion")), "text").toString(),
             QStringLiteral("Version ") + QCoreApplication::applicationVersion());
}

QFileDialog *shownFileDialog() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// No desktop portal runs on the test's session bus: the picker shows Qt's widget dialog.
void TestMainWindow::addButtonOpensFileDialog() {
    WindowHarness harness;
    QObject *picker = harness.find(QStringLiteral("filePicker"));
    QVERIFY(picker);
    QVERIFY(!prop(picker, "isOpen").toBool());
    clickItem(harness.window(), harness.item(QStringLiteral("addButton")));
    QTRY_VERIFY(shownFileDialog());
    QFileDialog *dialog = shownFileDialog();
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Ajouter"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters(), QStringList({QStringLiteral("Android App Bundle (*.aab *.AAB)"),
                                                 QStringLiteral("Tous les fichiers (*)")}));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Ajouter des fichiers .aab"));
    QVERIFY(prop(picker, "isOpen").toBool());

    // A second press while it is open shows no second dialog.
    clickItem(harness.window(), harness.item(QStringLiteral("addButton")));
    QTest::qWait(100);
    int shown = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        shown += qobject_cast<QFileDialog *>(widget) && widget->isVisible() ? 1 : 0;
    QCOMPARE(shown, 1);

    dialog->reject();
    QTRY_VERIFY(!prop(picker, "isOpen").toBool());
    QCOMPARE(harness.model().itemCount(), 0);
}

// Three files typed into the dialog's name field, as Ctrl+click leaves them there, then
// "Ajouter": all three are taken in.
void TestMainWindow::pickerAddsSeveralFilesAtOnce() {
    for (const char *name : {"a", "b", "c"}) {
        QVERIFY(!AabBuilder::writeBundle(
                     m_data->filePath(QString::fromLatin1(name) + QStringLiteral(".aab")),
                     QStringLiteral("com.example.") + QString::fromLatin1(name), 1)
                     .isEmpty());
    }
    WindowHarness harness;
    clickItem(harness.window(), harness.item(QStringLiteral("chooseFilesButton")));
    QTRY_VERIFY(shownFileDialog());
    QFileDialog *dialog = shownFileDialog();
    dialog->setDirectory(m_data->path());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(QStringLiteral("\"a.aab\" \"b.aab\" \"c.aab\""));
    QCOMPARE(dialog->selectedFiles().size(), 3);
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QPushButton *add = buttons->button(QDialogButtonBox::Open);
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("Ajouter"));
    // The dialog enables its button once it has listed the folder and found the three files.
    QTRY_VERIFY(add->isEnabled());
    add->click();
    QTRY_COMPARE(harness.model().itemCount(), 3);
    QCOMPARE(harness.model().packageListModel()->names(),
             QStringList({QStringLiteral("com.example.a"), QStringLiteral("com.example.b"),
                          QStringLiteral("com.example.c")}));
    QTRY_VERIFY(!prop(harness.find(QStringLiteral("filePicker")), "isOpen").toBool());
}

void TestMainWindow::windowsShareTheModel() {
    WindowHarness harness;
    std::unique_ptr<QQuickWindow> second(createMainWindow(harness.engine(), harness.model()));
    QVERIFY(second);
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.get()));

    const QString bundle = AabBuilder::writeBundle(m_data->filePath(QStringLiteral("shared.aab")),
                                                   QStringLiteral("com.example.shared"), 1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(bundle)});
    const QPoint centre(second->width() / 2, second->height() / 2);
    QVERIFY(dragOver(second.get(), &mime, centre));
    drop(second.get(), &mime, centre);
    QTRY_COMPARE(harness.model().itemCount(), 1);
    harness.settle();
    QCOMPARE(prop(harness.find(QStringLiteral("buildList")), "count").toInt(), 1);
    QVERIFY(harness.isShown(QStringLiteral("buildList")));
}

void TestMainWindow::messageBannerCloses() {
    WindowHarness harness;
    harness.model().intake()->takeIn(
        QUrl::fromLocalFile(m_data->filePath(QStringLiteral("x.txt"))));
    QTRY_VERIFY(harness.model().message().has_value());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("dismissMessageButton")));
    QAccessibleInterface *close =
        QAccessible::queryAccessibleInterface(harness.item(QStringLiteral("dismissMessageButton")));
    QVERIFY(close);
    QCOMPARE(close->text(QAccessible::Name), QStringLiteral("Fermer le message"));
    clickItem(harness.window(), harness.item(QStringLiteral("dismissMessageButton")));
    QTRY_COMPARE(harness.model().message(), std::nullopt);
    harness.settle();
    QVERIFY(!harness.isShown(QStringLiteral("messageBanner")));
}

void TestMainWindow::signInCanBeCancelled() {
    qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id.apps.example");
    qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    auto restore = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
    });
    WindowHarness harness;
    clickItem(harness.window(), harness.item(QStringLiteral("signInButton")));
    QTRY_VERIFY(harness.model().account()->isAuthenticating());
    harness.settle();
    // The spinner is named for screen readers, beside the cancel button.
    QVERIFY(harness.isShown(QStringLiteral("signInBusy")));
    QAccessibleInterface *spinner =
        QAccessible::queryAccessibleInterface(harness.item(QStringLiteral("signInBusyAccessible")));
    QVERIFY(spinner);
    QCOMPARE(spinner->text(QAccessible::Name), QStringLiteral("Connexion en cours"));
    QCOMPARE(spinner->role(), QAccessible::ProgressBar);
    QVERIFY(harness.isShown(QStringLiteral("cancelSignInButton")));
    QVERIFY(!harness.isShown(QStringLiteral("signInButton")));

    clickItem(harness.window(), harness.item(QStringLiteral("cancelSignInButton")));
    QTRY_VERIFY(!harness.model().account()->isAuthenticating());
    harness.settle();
    QVERIFY(harness.isShown(QStringLiteral("signInButton")));
    QVERIFY(!harness.isShown(QStringLiteral("cancelSignInButton")));
    QCOMPARE(harness.model().message(), std::nullopt);
}

void TestMainWindow::quitPressActionQuits() {
    WindowHarness harness;
    QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);
    QAccessibleInterface *item =
        QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("quitItem")));
    QVERIFY(item && item->actionInterface());
    QVERIFY(
        item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(quit.size(), 1);
}

void TestMainWindow::quitAsksWhileSending_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("menu") << QStringLiteral("menu");
    QTest::newRow("shortcut") << QStringLiteral("shortcut");
    QTest::newRow("closing the window") << QStringLiteral("close");
    QTest::newRow("installing an update") << QStringLiteral("install");
}

void TestMainWindow::quitAsksWhileSending() {
    QFETCH(QString, how);
    // A bundle the pre-flight lets through: the send goes on to its token request.
    QTemporaryDir files;
    BuildItem sendable = historyItem(QStringLiteral("com.example.one"), BuildItem::Status::ready);
    sendable.filePath = AabBuilder::writeSignedBundleWith(
        files.filePath(QStringLiteral("one.aab")),
        AabBuilder::manifestFor(sendable.packageName, 1, QStringLiteral("1.0")), {},
        TestSigner::Key::release);
    QVERIFY(!sendable.filePath.isEmpty());
    WindowHarness harness({sendable});
    harness.model().updates()->setPendingUpdate(Updater::Manifest{
        QStringLiteral("99.0"), QStringLiteral("http://127.0.0.1:9/v.zip"), std::nullopt, {}});
    QSignalSpy quit(&harness.engine(), &QQmlEngine::quit);
    QSignalSpy updating(harness.model().updates(), &UpdateController::isUpdatingChanged);
    const auto ask = [&] {
        if (how == QLatin1String("menu")) {
            auto *action =
                prop(harness.find(QStringLiteral("quitItem")), "action").value<QObject *>();
            QVERIFY(action);
            QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject *, nullptr));
        } else if (how == QLatin1String("shortcut")) {
            harness.window()->requestActivate();
            QTest::keyClick(harness.window(), Qt::Key_Q, Qt::ControlModifier);
        } else if (how == QLatin1String("close")) {
            harness.window()->close();
        } else {
            clickItem(harness.window(), harness.item(QStringLiteral("installButton")));
        }
        harness.settle();
    };
    QObject *dialog = harness.find(QStringLiteral("quitDialog"));
    QVERIFY(dialog);

    // A real send runs: its token request reaches a server that holds the answer back.
    QTcpServer tokenServer;
    QVERIFY(tokenServer.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&tokenServer, &QTcpServer::newConnection, &tokenServer, [&] {
        while (QTcpSocket *socket = tokenServer.nextPendingConnection())
            held.append(socket);
    });
    const auto restore = qScopeGuard([] {
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
        qunsetenv("VANTROVE_GOOGLE_TOKEN_URL");
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    });
    qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id");
    qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
    qputenv("VANTROVE_GOOGLE_TOKEN_URL", QByteArray("http://127.0.0.1:") +
                                             QByteArray::number(tokenServer.serverPort()) +
                                             "/token");
    StoredSecrets::setString(QStringLiteral("refresh"), GoogleAuth::instance().refreshAccount);
    QVERIFY(storeSignIn(*harness.model().account(), true));
    const BuildItem row = harness.model().items().first();
    harness.model().sending()->send(row.id.toString(QUuid::WithoutBraces));
    QTRY_VERIFY(!held.isEmpty());
    QVERIFY(harness.model().sending()->isSending());

    // The window asks, and "Annuler" keeps everything running.
    ask();
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    QCOMPARE(prop(harness.find(QStringLiteral("quitQuestion")), "text").toString(),
             QStringLiteral("Un envoi est en cours. Quitter quand même ?"));
    QVERIFY(harness.window()->isVisible());
    clickItem(harness.window(), harness.item(QStringLiteral("cancelQuitButton")));
    QTRY_VERIFY(!prop(dialog, "visible").toBool());
    QTest::qWait(50);
    QCOMPARE(quit.size(), 0);
    QCOMPARE(updating.size(), 0);
    QCOMPARE(harness.model().message(), std::nullopt);
    QVERIFY(harness.window()->isVisible());

    // Asked again, "Quitter" carries the request out.
    ask();
    QTRY_VERIFY(prop(dialog, "opened").toBool());
    clickItem(harness.window(), harness.item(QStringLiteral("confirmQuitButton")));
    // Installing starts (and, from a build tree, is refused with a message); the rest quits.
    if (how == QLatin1String("install"))
        QTRY_VERIFY(updating.size() > 0 || harness.model().message().has_value());
    else
        QTRY_COMPARE(quit.size(), 1);

    // Without a send, nothing is asked.
    if (how != QLatin1String("install")) {
        quit.clear();
        // Google refuses the token: the send ends, failed.
        for (QTcpSocket *socket : held) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\n"
                          "Content-Length: 27\r\nConnection: close\r\n\r\n"
                          "{\"error\":\"invalid_request\"}");
            socket->flush();
        }
        QTRY_VERIFY(!harness.model().sending()->isSending());
        harness.window()->setProperty("quitConfirmed", false);
        ask();
        if (how == QLatin1String("close"))
            QTRY_VERIFY(!harness.window()->isVisible());
        else
            QTRY_COMPARE(quit.size(), 1);
        QVERIFY(!prop(dialog, "visible").toBool());
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
