// The "Client OAuth Google" dialog in the real scene: opened by "Se connecter avec Google" when
// no client is configured and by "Vantrove ▸ Client OAuth…", its file picker set for client
// files, a refused file's error shown in it, a typed client kept (and the sign-in going on),
// and an imported client forgotten from it.
#include "googleauth.h"
#include "oauthclient.h"
#include "settings.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// Clicks only what a user could: shown and enabled.
void clickUsable(QQuickWindow *window, QQuickItem *item) {
    QVERIFY(item);
    QVERIFY(item->isVisible() && item->isEnabled());
    clickItem(window, item);
}

QFileDialog *shownFileDialog() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The footer's buttons stay inside the dialog's margins, as its content does, and keep some air
// around their words.
void checkFooter(WindowHarness &harness) {
    QObject *dialog = harness.find(QStringLiteral("oauthClientDialog"));
    auto *frame = prop(dialog, "background").value<QQuickItem *>();
    QVERIFY(frame);
    const QRectF bounds = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    const qreal inset = prop(dialog, "rightPadding").toReal();
    for (const char *name :
         {"forgetOAuthClientButton", "closeOAuthClientButton", "saveOAuthClientButton"}) {
        QQuickItem *button = harness.item(QString::fromLatin1(name));
        QVERIFY(button);
        const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(rect.left() >= bounds.left() + inset - 0.5 &&
                     rect.right() <= bounds.right() - inset + 0.5,
                 qPrintable(QStringLiteral("%1 at %2–%3 in %4–%5, margin %6")
                                .arg(QString::fromLatin1(name))
                                .arg(rect.left())
                                .arg(rect.right())
                                .arg(bounds.left())
                                .arg(bounds.right())
                                .arg(inset)));
        const auto *text = prop(button, "contentItem").value<QQuickItem *>();
        QVERIFY(text);
        const qreal padding = std::min(prop(button, "leftPadding").toReal(),
                                       prop(button, "rightPadding").toReal());
        const qreal spare = button->width() - 2 * padding - text->implicitWidth();
        QVERIFY2(padding + std::max(0.0, spare) / 2 >= 8, name);
    }
}

QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class TestOAuthClientDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_data;
    BrowserRecorder m_browser;

    static bool isOpen(WindowHarness &harness) {
        return prop(harness.find(QStringLiteral("oauthClientDialog")), "opened").toBool();
    }

private Q_SLOTS:
    // The authorization address is Google's own (https): recorded, never loaded.
    void initTestCase() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void init() {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toLocal8Bit());
        qunsetenv("VANTROVE_GOOGLE_CLIENT_ID");
        qunsetenv("VANTROVE_GOOGLE_CLIENT_SECRET");
        QFile::remove(Settings::oauthClientFile());
        StoredSecrets::remove(OAuthClient::secretAccount);
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        m_browser.opened.clear();
    }
    void cleanup() { m_data.reset(); }

    void opensFromSignInAndFromTheMenu() {
        WindowHarness harness;
        QTRY_VERIFY(harness.isShown(QStringLiteral("signInButton")));
        QObject *dialog = harness.find(QStringLiteral("oauthClientDialog"));
        QVERIFY(dialog);
        QVERIFY(!isOpen(harness));

        clickUsable(harness.window(), harness.item(QStringLiteral("signInButton")));
        QTRY_VERIFY(isOpen(harness));
        QCOMPARE(prop(dialog, "title").toString(), QStringLiteral("Client OAuth Google"));
        QVERIFY(prop(dialog, "signInAfter").toBool());
        QVERIFY(m_browser.opened.isEmpty());
        QVERIFY(!harness.model().account()->isAuthenticating());
        QVERIFY(prop(harness.find(QStringLiteral("oauthClientHelp")), "text")
                    .toString()
                    .contains(QStringLiteral("« Application de bureau »")));
        QCOMPARE(prop(harness.find(QStringLiteral("oauthClientState")), "text").toString(),
                 QStringLiteral("Aucun client OAuth n'est configuré."));
        QVERIFY(!harness.isShown(QStringLiteral("forgetOAuthClientButton")));
        QVERIFY(!harness.isShown(QStringLiteral("oauthClientError")));
        // Nothing typed: nothing to keep.
        QVERIFY(!prop(harness.find(QStringLiteral("saveOAuthClientButton")), "enabled").toBool());
        for (const auto &[name, expected] :
             {std::pair{"importOAuthClientButton", "Importer le fichier JSON…"},
              std::pair{"oauthClientIdField", "ID client"},
              std::pair{"oauthClientShowSecret", "Afficher le code secret"},
              std::pair{"saveOAuthClientButton", "Enregistrer"}})
            QCOMPARE(accessibleName(harness.item(QString::fromLatin1(name))),
                     QString::fromUtf8(expected));
        // The secret is masked until the user asks to see it. Masked, a screen reader hears its
        // name and that it is a password, and reads dots, never the secret; shown, its text.
        QQuickItem *secret = harness.item(QStringLiteral("oauthClientSecretField"));
        QCOMPARE(prop(secret, "echoMode").toInt(), 2); // TextInput.Password
        const QString typed = QStringLiteral("GOCSPX-abcdef");
        secret->setProperty("text", typed);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(secret);
        QVERIFY(spoken && spoken->textInterface());
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Code secret du client"));
        // With a screen reader there from the start, Qt 6.4 empties the masked field's
        // Accessible.name (tools/a11y-check.sh sees it on the bus): the name holds.
        QVERIFY(QQmlProperty::write(secret, QStringLiteral("Accessible.name"), QString(),
                                    qmlContext(secret)));
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Code secret du client"));
        QCOMPARE(spoken->role(), QAccessible::EditableText);
        QVERIFY(spoken->state().passwordEdit);
        QVERIFY(spoken->state().editable && !spoken->state().disabled);
        const int length = spoken->textInterface()->characterCount();
        QCOMPARE(length, typed.size());
        for (const QString &read : {spoken->text(QAccessible::Value),
                                    spoken->textInterface()->text(0, length)}) {
            QCOMPARE(read.size(), typed.size());
            for (const QChar c : typed)
                QVERIFY2(!read.contains(c), qPrintable(read));
        }
        QVERIFY(QMetaObject::invokeMethod(harness.item(QStringLiteral("oauthClientShowSecret")),
                                          "toggle"));
        QTRY_COMPARE(prop(secret, "echoMode").toInt(), 0); // TextInput.Normal
        QCOMPARE(accessibleName(secret), QStringLiteral("Code secret du client"));
        QVERIFY(!spoken->state().passwordEdit);
        QCOMPARE(spoken->text(QAccessible::Value), typed);
        secret->setProperty("text", QString());

        clickUsable(harness.window(), harness.item(QStringLiteral("closeOAuthClientButton")));
        QTRY_VERIFY(!isOpen(harness));

        QObject *menuItem = harness.find(QStringLiteral("oauthClientItem"));
        QVERIFY(menuItem);
        QCOMPARE(prop(menuItem, "text").toString(), QStringLiteral("Client OAuth…"));
        QMetaObject::invokeMethod(menuItem, "triggered");
        QTRY_VERIFY(isOpen(harness));
        QVERIFY(!prop(dialog, "signInAfter").toBool());
    }

    // A web client chosen in the file dialog: the dialog stays and says what is wrong; then a
    // client typed in is kept, the dialog closes and the sign-in it was opened for goes on.
    void refusedFileThenTypedClient() {
        QFile web(m_data->filePath(QStringLiteral("client_secret_web.json")));
        QVERIFY(web.open(QIODevice::WriteOnly));
        web.write(R"({"web":{"client_id":"w.apps.googleusercontent.com","client_secret":"s"}})");
        web.close();

        // At the narrowest window, where the three buttons of the footer have least room.
        WindowHarness harness({}, QSize(460, 700));
        QTRY_VERIFY(harness.isShown(QStringLiteral("signInButton")));
        clickUsable(harness.window(), harness.item(QStringLiteral("signInButton")));
        QTRY_VERIFY(isOpen(harness));
        harness.settle();

        clickUsable(harness.window(), harness.item(QStringLiteral("importOAuthClientButton")));
        QTRY_VERIFY(shownFileDialog());
        QFileDialog *files = shownFileDialog();
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(files->nameFilters(),
                 QStringList({QStringLiteral("Client OAuth Google (*.json *.JSON)"),
                              QStringLiteral("Tous les fichiers (*)")}));
        files->setDirectory(m_data->path());
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("client_secret_web.json"));
        QPushButton *open = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                                ->button(QDialogButtonBox::Open);
        QCOMPARE(open->text(), QStringLiteral("Importer"));
        QTRY_VERIFY(open->isEnabled());
        open->click();

        QTRY_VERIFY(harness.isShown(QStringLiteral("oauthClientError")));
        const QString error =
            prop(harness.find(QStringLiteral("oauthClientError")), "text").toString();
        QVERIFY2(error.contains(QStringLiteral("« Application Web »")), qPrintable(error));
        QCOMPARE(accessibleName(harness.item(QStringLiteral("oauthClientError"))), error);
        QVERIFY(isOpen(harness));
        QVERIFY(!harness.model().account()->hasOAuthClient());

        harness.find(QStringLiteral("oauthClientIdField"))
            ->setProperty("text", QStringLiteral("typed.apps.googleusercontent.com"));
        harness.find(QStringLiteral("oauthClientSecretField"))
            ->setProperty("text", QStringLiteral("typed-secret"));
        harness.settle();
        clickUsable(harness.window(), harness.item(QStringLiteral("saveOAuthClientButton")));
        QTRY_VERIFY(!isOpen(harness));
        QVERIFY(harness.model().account()->hasOAuthClient());
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QVERIFY(harness.model().account()->isAuthenticating());
        QCOMPARE(QUrlQuery(m_browser.opened.first()).queryItemValue(QStringLiteral("client_id")),
                 QStringLiteral("typed.apps.googleusercontent.com"));
        harness.model().account()->cancelSignIn();

        // Opened again from the menu: the kept client is named and can be forgotten.
        QMetaObject::invokeMethod(harness.find(QStringLiteral("oauthClientItem")), "triggered");
        QTRY_VERIFY(isOpen(harness));
        harness.settle();
        QCOMPARE(prop(harness.find(QStringLiteral("oauthClientState")), "text").toString(),
                 QStringLiteral("Client enregistré : typed.apps.googleusercontent.com"));
        QCOMPARE(prop(harness.find(QStringLiteral("oauthClientError")), "text").toString(),
                 QString());
        checkFooter(harness);
        if (QTest::currentTestFailed())
            return;
        clickUsable(harness.window(), harness.item(QStringLiteral("forgetOAuthClientButton")));
        QTRY_VERIFY(!harness.model().account()->hasOAuthClient());
        QTRY_VERIFY(!harness.model().account()->isOAuthClientBusy());
        QVERIFY(!QFile::exists(Settings::oauthClientFile()));
        harness.settle();
        QVERIFY(!harness.isShown(QStringLiteral("forgetOAuthClientButton")));
    }
};

QTEST_MAIN(TestOAuthClientDialog)
#include "tst_oauthclientdialog.moc"
