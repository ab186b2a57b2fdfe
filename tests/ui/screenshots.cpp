// Renders the real window offscreen in a few typical states and writes one PNG per state into
// the folder given as argument. Run it through tools/screenshots.sh, which isolates it.
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"
#include "storedsignin.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <functional>

namespace {

struct Shot {
    QString name;
    QList<BuildItem> history;
    std::function<void(WindowHarness &)> prepare;
    QSize size{620, 680};
};

// Plays the browser of a sign-in that never comes back.
class SilentBrowser : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl &) {}
};

QList<BuildItem> fourStatuses() {
    BuildItem ready = historyItem(QStringLiteral("com.quendral.notes"), BuildItem::Status::ready);
    BuildItem uploading =
        historyItem(QStringLiteral("com.quendral.meteo"), BuildItem::Status::ready);
    uploading.appName = QStringLiteral("Météo du jour");
    BuildItem sent = historyItem(QStringLiteral("com.quendral.carnet"), BuildItem::Status::sent,
                                 QStringLiteral("beta"));
    sent.appName = QStringLiteral("Carnet de route");
    sent.versionName.reset();
    BuildItem failed = historyItem(QStringLiteral("com.quendral.notes"), BuildItem::Status::failed);
    failed.versionCode = 41;
    failed.detail = QStringLiteral(
        "Google Play a refusé la requête (403) : The caller does not have permission");
    return {ready, uploading, sent, failed};
}

void startUpload(WindowHarness &harness, int index) {
    BuildItem item = harness.model().items().at(index);
    item.status = BuildItem::Status::uploading;
    harness.replaceRow(item);
    harness.model().itemsModel()->setProgress(item.id, QStringLiteral("Upload de l'AAB…"));
    harness.model().itemsModel()->setUploadFraction(item.id, 0.42);
}

QList<BuildItem> longTexts() {
    QList<BuildItem> rows = fourStatuses();
    rows[0].packageName = QStringLiteral(
        "com.quendral.entreprise.applications.mobiles.gestion.comptabilite.analytique");
    rows[3].detail = QStringLiteral(
        "Google Play a refusé la requête (403) : The caller does not have permission to access "
        "the application; check the service account's permissions in the Play Console.");
    return rows;
}

void showBanners(WindowHarness &harness) {
    harness.model().updates()->setPendingUpdate(Updater::Manifest{
        QStringLiteral("1.3.0"), QStringLiteral("https://exemple.fr/Vantrove-1.3.0.zip"),
        std::nullopt, QStringLiteral("Envoi plus rapide et corrections de l'affichage des dates")});
    harness.model().updates()->checkForUpdates(false);
    QTest::qWaitFor([&] { return harness.model().message().has_value(); }, 5000);
}

void startSignIn(WindowHarness &harness) {
    harness.model().account()->signIn();
    QTest::qWaitFor([&] { return harness.model().account()->isAuthenticating(); }, 5000);
}

void signInAs(WindowHarness &harness, const QString &email) {
    StoredSecrets::setString(email, GoogleAuth::instance().emailAccount);
    if (!storeSignIn(*harness.model().account(), true))
        qFatal("the stored sign-in was never read");
    // The e-mail is read from the store after the state is set.
    if (!QTest::qWaitFor([&] { return harness.model().account()->accountText() == email; }, 10000))
        qFatal("the stored e-mail was never read");
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vantrove"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Usage : vantrove_screenshots DOSSIER\n";
        return 2;
    }
    const QDir output(arguments.at(1));
    if (!output.mkpath(QStringLiteral(".")))
        return 1;

    const QList<Shot> shots{
        {QStringLiteral("01-empty-signed-out"), {}, [](WindowHarness &) {}},
        {QStringLiteral("02-rows-signed-in"), fourStatuses(),
         [](WindowHarness &harness) {
             startUpload(harness, 1);
             signInAs(harness, QStringLiteral("developpeuse.android@exemple.fr"));
         }},
        {QStringLiteral("03-banners"), fourStatuses(),
         [](WindowHarness &harness) {
             harness.model().updates()->setPendingUpdate(Updater::Manifest{
                 QStringLiteral("1.3.0"), QStringLiteral("https://exemple.fr/Vantrove-1.3.0.zip"),
                 std::nullopt,
                 QStringLiteral("Envoi plus rapide et corrections de l'affichage des dates")});
             // A manual check reports its failure through the message line.
             harness.model().updates()->checkForUpdates(false);
             QTest::qWaitFor([&] { return harness.model().message().has_value(); }, 5000);
         }},
        {QStringLiteral("04-filtered"), fourStatuses(),
         [](WindowHarness &harness) {
             harness.model().setFilterPackage(QStringLiteral("com.quendral.notes"));
             signInAs(harness, QStringLiteral("dev@exemple.fr"));
         }},
        {QStringLiteral("05-drop-frame"), fourStatuses(),
         [](WindowHarness &harness) {
             auto *mime = new QMimeData;
             mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/app-release.aab"))});
             QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, mime, Qt::LeftButton,
                                   Qt::NoModifier);
             QCoreApplication::sendEvent(harness.window(), &enter);
             QDragMoveEvent move(QPoint(210, 310), Qt::CopyAction, mime, Qt::LeftButton,
                                 Qt::NoModifier);
             QCoreApplication::sendEvent(harness.window(), &move);
             harness.window()->setProperty("pendingMime", QVariant::fromValue<QObject *>(mime));
         }},
        // The minimum width.
        {QStringLiteral("06-narrow-empty-signed-out"), {}, [](WindowHarness &) {}, {460, 560}},
        {QStringLiteral("07-narrow-authenticating"),
         longTexts(),
         [](WindowHarness &harness) { startSignIn(harness); },
         {460, 560}},
        {QStringLiteral("08-narrow-rows-banners-signed-out"),
         longTexts(),
         [](WindowHarness &harness) {
             startUpload(harness, 1);
             showBanners(harness);
         },
         {460, 700}},
        {QStringLiteral("09-narrow-rows-long-email"),
         longTexts(),
         [](WindowHarness &harness) {
             startUpload(harness, 1);
             signInAs(harness,
                      QStringLiteral("marie-christine.delahaye-fontaine@studio-mobile.example.fr"));
         },
         {460, 560}},
        {QStringLiteral("10-wide-short-email"),
         longTexts(),
         [](WindowHarness &harness) {
             showBanners(harness);
             signInAs(harness, QStringLiteral("demo@example.com"));
         },
         {1000, 640}},
        // The OAuth client dialog at the minimum width, with a client imported before (so
        // that "Oublier ce client" shows) and the secret typed in.
        {QStringLiteral("11-narrow-oauth-client"),
         {},
         [](WindowHarness &harness) {
             QObject *dialog = harness.find(QStringLiteral("oauthClientDialog"));
             QMetaObject::invokeMethod(dialog, "openFor", Q_ARG(QVariant, false));
             harness.settle();
             if (QObject *id = harness.find(QStringLiteral("oauthClientIdField")))
                 id->setProperty("text", QStringLiteral("123-abc.apps.googleusercontent.com"));
             if (QObject *secret = harness.find(QStringLiteral("oauthClientSecretField")))
                 secret->setProperty("text", QStringLiteral("GOCSPX-secret"));
         },
         {460, 700}},
        // A ready row the pre-flight refuses: "Bloqué", "Envoyer" disabled, the details offered.
        {QStringLiteral("12-narrow-blocked-row"),
         fourStatuses(),
         [](WindowHarness &harness) {
             signInAs(harness, QStringLiteral("dev@exemple.fr"));
             harness.model().itemsModel()->setPreflightSummary(
                 harness.model().items().first().id,
                 QStringLiteral("Certificat de débogage · targetSdk 33 trop bas (Google Play "
                                "exige 35)"));
         },
         {460, 640}},
        // The tracks panel at the smallest window, below the menu bar (its read fails here).
        {QStringLiteral("13-narrow-tracks-panel"),
         fourStatuses(),
         [](WindowHarness &harness) {
             signInAs(harness, QStringLiteral("dev@exemple.fr"));
             harness.model().tracksController()->open(QStringLiteral("com.quendral.notes"));
             QTest::qWaitFor([&] { return !harness.model().tracksController()->isLoading(); },
                             10000);
         },
         {460, 640}},
    };

    // A sign-in that never ends, for the spinner state.
    qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id.apps.example");
    qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
    SilentBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");

    int failures = 0;
    for (const Shot &shot : shots) {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        StoredSecrets::remove(GoogleAuth::instance().emailAccount);
        WindowHarness harness(shot.history, shot.size);
        shot.prepare(harness);
        harness.settle();
        QTest::qWait(200);
        const QImage image = harness.window()->grabWindow();
        const QString path = output.filePath(shot.name + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path)) {
            QTextStream(stderr) << "Capture impossible : " << path << '\n';
            ++failures;
        } else {
            QTextStream(stdout) << path << '\n';
        }
        delete harness.window()->property("pendingMime").value<QObject *>();
    }
    return failures == 0 ? 0 : 1;
}

#include "screenshots.moc"
