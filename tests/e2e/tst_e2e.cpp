// The road of two bundles through the whole program: the real window over the real model, the
// real network stack and keyring, and the local Google, in one process.

#include "aabbuilder.h"
#include "appmodel.h"
#include "fakegoogle.h"
#include "googleauth.h"
#include "mainwindow.h"
#include "storedsecrets.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

constexpr int patience = 30000; // ms; the machine running the tests may be slow and busy

const QString demoPackage = QStringLiteral("com.example.demo");
const QString storeTitle = QStringLiteral("Démo Vantrove");
const QString usedMessage =
    QStringLiteral("Le code de version 5 est déjà utilisé sur Google Play : augmente versionCode "
                   "dans le build, puis renvoie.");

// Plays the user's browser: follows the authorization address to the local Google, whose
// answer sends it back to the application's loopback address, which it then loads.
class Browser : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;
    QList<int> loopbackStatuses;

public Q_SLOTS:
    void open(const QUrl &url) {
        opened << url;
        visit(url);
    }

private:
    QCoro::Task<> visit(QUrl url) {
        auto follow = FakeOAuth::followAuthorization(url);
        const QUrl loopback = co_await follow;
        if (loopback.isEmpty() || loopback.host() != QLatin1String("127.0.0.1")) {
            loopbackStatuses << -1;
            co_return;
        }
        std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(loopback)));
        co_await reply.get();
        loopbackStatuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkAccessManager m_network;
};

// The application as the shell builds it: one model, its window, shown.
class Application {
public:
    Application() {
        m_model = std::make_unique<AppModel>();
        m_window.reset(createMainWindow(m_engine, *m_model));
        // As the shell does: the window first, then the start-up, whose answers come in later.
        m_model->start();
        if (!QTest::qWaitFor([this] { return m_model->account()->isAccountKnown(); }, 30000))
            qFatal("the sign-in state was never read");
        if (!QTest::qWaitFor([this] { return !m_model->isLoadingHistory(); }, 30000))
            qFatal("the history was never read");
        if (!m_window)
            qFatal("the window scene did not load");
        m_window->resize(620, 680);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("the window was never exposed");
    }
    ~Application() {
        // The window's bindings read the model: it goes first.
        m_window.reset();
        m_model.reset();
    }

    [[nodiscard]] AppModel &model() { return *m_model; }
    [[nodiscard]] QQuickWindow *window() const { return m_window.get(); }

    [[nodiscard]] QObject *find(const QString &objectName) const {
        return m_window->findChild<QObject *>(objectName);
    }
    [[nodiscard]] QQuickItem *item(const QString &objectName) const {
        return qobject_cast<QQuickItem *>(find(objectName));
    }

    // The row item of the list that shows the row with this id.
    [[nodiscard]] QQuickItem *row(const QUuid &id) const {
        QObject *list = find(QStringLiteral("buildList"));
        const int count = list ? list->property("count").toInt() : 0;
        for (int index = 0; index < count; ++index) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                                      Q_ARG(int, index));
            if (row && QUuid::fromString(row->property("rowId").toString()) == id)
                return row;
        }
        return nullptr;
    }

    [[nodiscard]] QString rowText(const QUuid &id, const QString &objectName) const {
        QQuickItem *target = row(id);
        QObject *child = target ? target->findChild<QObject *>(objectName) : nullptr;
        return child ? child->property("text").toString() : QStringLiteral("<absent>");
    }

    [[nodiscard]] bool isShown(const QString &objectName) const {
        const QQuickItem *target = item(objectName);
        return target && target->isVisible();
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QQuickWindow> m_window;
};

bool click(QQuickWindow *window, QQuickItem *item) {
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// The first visible item under `root` (depth first) that satisfies `matches`.
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches) {
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (matches(child))
            return child;
        if (QQuickItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

// A whole drag of these files over the window, ended by a drop: the path of the window's
// drop target.
void dropFiles(QQuickWindow *window, const QList<QUrl> &urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint point(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

std::optional<BuildItem> rowOf(const AppModel &model, const QString &filePath) {
    for (const BuildItem &item : model.items()) {
        if (item.filePath == filePath)
            return item;
    }
    return std::nullopt;
}

QByteArray sha256Of(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// Texts of a recording with consecutive repeats folded.
QStringList folded(const QStringList &texts) {
    QStringList result;
    for (const QString &text : texts) {
        if (result.isEmpty() || result.last() != text)
            result << text;
    }
    return result;
}

// Whether `expected` appears in `texts` in this order, other texts allowed in between.
bool inOrder(const QStringList &texts, const QStringList &expected) {
    qsizetype next = 0;
    for (const QString &text : texts) {
        if (next < expected.size() && text == expected[next])
            ++next;
    }
    return next == expected.size();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoBundlesFromIntakeToPlayAndBack();

private:
    void pointApplicationAt(const FakeGoogle &google);
    void chooseTrack(Application &app, const QString &label);
    void chooseMenuCommand(Application &app, const QString &objectName);

    QTemporaryDir m_folder;
    Browser m_browser;
};

void TestEndToEnd::initTestCase() {
    QVERIFY(m_folder.isValid());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    qputenv("XDG_DATA_HOME", m_folder.filePath(QStringLiteral("data")).toLocal8Bit());
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    StoredSecrets::remove(GoogleAuth::instance().emailAccount);
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
}

void TestEndToEnd::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestEndToEnd::pointApplicationAt(const FakeGoogle &google) {
    for (const auto &[name, value] : google.applicationSettings())
        qputenv(name.toUtf8().constData(), value.toUtf8());
}

void TestEndToEnd::chooseTrack(Application &app, const QString &label) {
    QQuickItem *picker = app.item(QStringLiteral("trackPicker"));
    QVERIFY(click(app.window(), picker));
    QObject *popup = picker->property("popup").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), patience);
    // The entries are made once the popup has laid out its list.
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    QQuickItem *entry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(entry = findItem(list,
                                              [&label](QQuickItem *item) {
                                                  return item->inherits("QQuickAbstractButton") &&
                                                         item->property("text").toString() == label;
                                              }),
                             patience);
    QVERIFY(click(app.window(), entry));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), patience);
    QCOMPARE(picker->property("displayText").toString(), label);
}

void TestEndToEnd::chooseMenuCommand(Application &app, const QString &objectName) {
    QObject *menu = app.find(QStringLiteral("appMenu"));
    QVERIFY(menu);
    QQuickItem *menuTitle = findItem(app.window()->contentItem(), [menu](QQuickItem *item) {
        return item->inherits("QQuickMenuBarItem") &&
               item->property("menu").value<QObject *>() == menu;
    });
    QVERIFY(click(app.window(), menuTitle));
    QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), patience);
    QVERIFY(click(app.window(), app.item(objectName)));
    QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), patience);
}

void TestEndToEnd::twoBundlesFromIntakeToPlayAndBack() {
    FakeGoogleOptions options;
    options.apps = {{demoPackage, storeTitle}};
    options.usedVersionCodes = {{demoPackage, 5}};
    options.autoApprove = true;
    FakeGoogle google(options);
    QVERIFY(google.listen());
    pointApplicationAt(google);

    const QString first = AabBuilder::writeBundle(m_folder.filePath(QStringLiteral("b/first.aab")),
                                                  demoPackage, 4, QStringLiteral("1.3"));
    const QString second = AabBuilder::writeBundle(
        m_folder.filePath(QStringLiteral("b/second.aab")), demoPackage, 5, QStringLiteral("1.4"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QList<BuildItem> before;
    {
        Application app;
        AppModel &model = app.model();
        QVERIFY(!model.account()->isSignedIn());
        QVERIFY(app.isShown(QStringLiteral("emptyState")));

        // One bundle dropped on the window, the other chosen in the file dialog.
        dropFiles(app.window(), {QUrl::fromLocalFile(first)});
        QTRY_COMPARE_WITH_TIMEOUT(model.itemCount(), 1, patience);
        model.intake()->takeIn({QUrl::fromLocalFile(second)});
        QTRY_COMPARE_WITH_TIMEOUT(model.itemCount(), 2, patience);
        QCOMPARE(model.message(), std::nullopt);
        const BuildItem firstRow = *rowOf(model, first);
        const BuildItem secondRow = *rowOf(model, second);
        QCOMPARE(model.items().first().id, secondRow.id); // newest first
        QTRY_COMPARE_WITH_TIMEOUT(app.rowText(firstRow.id, QStringLiteral("statusText")),
                                  QStringLiteral("Prêt"), patience);
        QCOMPARE(app.rowText(firstRow.id, QStringLiteral("nameText")), demoPackage);
        QCOMPARE(app.rowText(firstRow.id, QStringLiteral("sendButton")), QStringLiteral("Envoyer"));
        QVERIFY(!app.row(firstRow.id)
                     ->findChild<QQuickItem *>(QStringLiteral("sendButton"))
                     ->isEnabled());

        // Sign-in through the browser and the loopback redirect.
        QVERIFY(click(app.window(), app.item(QStringLiteral("signInButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(model.account()->isSignedIn(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isAuthenticating(), patience);
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.loopbackStatuses, QList<int>{200});
        QCOMPARE(m_browser.opened.first().adjusted(QUrl::RemoveQuery), google.authUrl());
        QTRY_COMPARE_WITH_TIMEOUT(app.find(QStringLiteral("accountText"))->property("text"),
                                  QVariant(QStringLiteral("demo@example.com")), patience);
        QVERIFY(StoredSecrets::get(GoogleAuth::instance().refreshAccount).has_value());

        chooseTrack(app, QStringLiteral("Test fermé (alpha)"));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(model.sending()->selectedTrack(), PlayTrack(PlayTrack::alpha));

        // The first send: every stage in the row, then sent with the store title.
        QStringList progress;
        connect(model.sending(), &SendController::progressChanged, &model, [&model, &progress, &firstRow] {
            progress << model.itemsModel()->progress().value(firstRow.id, QStringLiteral("<none>"));
        });
        QObject *statusText =
            app.row(firstRow.id)->findChild<QObject *>(QStringLiteral("statusText"));
        QSignalSpy shown(statusText, SIGNAL(textChanged(QString)));
        QVERIFY(click(app.window(),
                      app.row(firstRow.id)->findChild<QQuickItem *>(QStringLiteral("sendButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(model, first)->status, BuildItem::Status::sent, patience);

        const QStringList stages{QStringLiteral("Préparation…"),
                                 QStringLiteral("Vérification du bundle…"),
                                 QStringLiteral("Préparation…"),
                                 QStringLiteral("Création d'une révision…"),
                                 QStringLiteral("Upload de l'AAB…"),
                                 QStringLiteral("Assignation au canal Test fermé (alpha)…"),
                                 QStringLiteral("Validation…"),
                                 QStringLiteral("Vérification sur Google Play…")};
        QCOMPARE(folded(progress), stages + QStringList{QStringLiteral("<none>")});
        QStringList texts;
        for (const QList<QVariant> &arguments : std::as_const(shown))
            texts << arguments.first().toString();
        QVERIFY2(inOrder(texts, stages), qPrintable(texts.join(QStringLiteral(" | "))));

        const BuildItem sent = *rowOf(model, first);
        QCOMPARE(sent.appName, storeTitle);
        QCOMPARE(sent.versionCode, 4);
        QCOMPARE(sent.track, QStringLiteral("alpha"));
        QCOMPARE(sent.detail, std::nullopt);
        QVERIFY(sent.date >= firstRow.date);
        QVERIFY(sent.date.secsTo(QDateTime::currentDateTimeUtc()) < 300);
        const QString when =
            QLocale(QLocale::French, QLocale::France)
                .toString(sent.date.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
        QTRY_COMPARE_WITH_TIMEOUT(app.rowText(firstRow.id, QStringLiteral("statusText")),
                                  QStringLiteral("Envoyé le %1 · Test fermé (alpha)").arg(when),
                                  patience);
        QCOMPARE(app.rowText(firstRow.id, QStringLiteral("nameText")), storeTitle);
        QVERIFY(!app.row(firstRow.id)
                     ->findChild<QQuickItem *>(QStringLiteral("sendButtonArea"))
                     ->isVisible());

        // What Play holds: the whole file, its version code on the track, the edit committed
        // (then read back in an edit of its own, deleted again).
        QCOMPARE(google.play().uploads().size(), 1);
        QCOMPARE(google.play().uploads().first().versionCode, 4);
        QCOMPARE(google.play().uploads().first().sha256, sha256Of(first));
        QVERIFY(google.play().edits().last().deleted);
        const FakePlay::Edit edit = google.play().edits().at(google.play().edits().size() - 2);
        QVERIFY(edit.committed);
        QCOMPARE(edit.trackReleases.value(QStringLiteral("alpha")), 4);

        // The second bundle's version code is already on Play: Google's refusal in the row.
        QVERIFY(
            click(app.window(),
                  app.row(secondRow.id)->findChild<QQuickItem *>(QStringLiteral("sendButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(model, second)->status, BuildItem::Status::failed,
                                  patience);
        QCOMPARE(rowOf(model, second)->detail, usedMessage);
        QTRY_COMPARE_WITH_TIMEOUT(app.rowText(secondRow.id, QStringLiteral("statusText")),
                                  usedMessage, patience);
        QCOMPARE(app.rowText(secondRow.id, QStringLiteral("sendButton")),
                 QStringLiteral("Réessayer"));
        QVERIFY(model.itemsModel()->progress().isEmpty());
        QCOMPARE(google.play().uploads().size(), 1);
        QVERIFY(!google.play().edits().last().committed);

        before = model.items();
    }

    // A new start over the same folders finds the same rows, still signed in.
    {
        Application app;
        AppModel &model = app.model();
        QCOMPARE(model.items(), before);
        QVERIFY(model.account()->isSignedIn());
        const BuildItem secondRow = *rowOf(model, second);
        const BuildItem firstRow = *rowOf(model, first);
        QTRY_COMPARE_WITH_TIMEOUT(app.rowText(secondRow.id, QStringLiteral("statusText")),
                                  usedMessage, patience);
        QCOMPARE(app.rowText(firstRow.id, QStringLiteral("nameText")), storeTitle);
        QVERIFY(app.rowText(firstRow.id, QStringLiteral("statusText"))
                    .endsWith(QStringLiteral(" · Test fermé (alpha)")));
        QTRY_COMPARE_WITH_TIMEOUT(app.find(QStringLiteral("accountText"))->property("text"),
                                  QVariant(QStringLiteral("demo@example.com")), patience);

        // Signing out from the account menu: no credentials left, no send possible.
        QQuickItem *retry =
            app.row(secondRow.id)->findChild<QQuickItem *>(QStringLiteral("sendButton"));
        QVERIFY(retry->isEnabled());
        QVERIFY(click(app.window(), app.item(QStringLiteral("accountMenuButton"))));
        QObject *accountMenu = app.find(QStringLiteral("accountMenu"));
        QTRY_VERIFY_WITH_TIMEOUT(accountMenu->property("opened").toBool(), patience);
        QVERIFY(click(app.window(), app.item(QStringLiteral("signOutItem"))));
        QTRY_VERIFY_WITH_TIMEOUT(!model.account()->isSignedIn(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!retry->isEnabled(), patience);
        QVERIFY(app.isShown(QStringLiteral("signInButton")));
        QCOMPARE(StoredSecrets::get(GoogleAuth::instance().refreshAccount), std::nullopt);
        QCOMPARE(StoredSecrets::get(GoogleAuth::instance().emailAccount), std::nullopt);

        // Manual update checks: first the running version, then a newer one.
        QVERIFY(!app.isShown(QStringLiteral("updateBanner")));
        chooseMenuCommand(app, QStringLiteral("checkUpdatesItem"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE_WITH_TIMEOUT(model.message(),
                                  std::optional(QStringLiteral("Vantrove est à jour (v1.2.0).")),
                                  patience);
        QVERIFY(app.isShown(QStringLiteral("messageBanner")));
        QVERIFY(!app.isShown(QStringLiteral("updateBanner")));

        google.setFeed(QStringLiteral("1.3.0"));
        chooseMenuCommand(app, QStringLiteral("checkUpdatesItem"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(app.isShown(QStringLiteral("updateBanner")), patience);
        QCOMPARE(app.find(QStringLiteral("updateTitle"))->property("text").toString(),
                 QStringLiteral("Mise à jour disponible — v1.3.0"));
        QVERIFY(app.isShown(QStringLiteral("installButton")));
    }
}

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
