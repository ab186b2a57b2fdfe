// Renders the real window offscreen in a few typical states and writes one PNG per state into
// the folder given as argument. Run it through tools/screenshots.sh, which isolates it.
#include "googleauth.h"
#include "storedsecrets.h"
#include "windowharness.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QGuiApplication>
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
        "Google Play a refusé la requête (403) : The caller does not have permission");
    return {ready, uploading, sent, failed};
}

void startUpload(WindowHarness &harness, int index) {
    BuildItem item = harness.model().items().at(index);
    item.status = BuildItem::Status::uploading;
    harness.replaceRow(item);
    harness.model().itemsModel()->setProgress(item.id, QStringLiteral("Upload de l'AAB…"));
    harness.model().itemsModel()->setUploadFraction(item.id, 0.42);
}

void signInAs(WindowHarness &harness, const QString &email) {
    StoredSecrets::setString(email, GoogleAuth::shared().emailAccount);
    harness.model().setIsSignedIn(true);
    // The e-mail is read from the store after the state is set.
    if (!QTest::qWaitFor([&] { return harness.model().accountText() == email; }, 10000))
        qFatal("the stored e-mail was never read");
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vantrove"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "Usage : vantrove_screenshots DOSSIER\n";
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
             harness.model().setPendingUpdate(Updater::Manifest{
                 QStringLiteral("1.3.0"), QStringLiteral("https://exemple.fr/Vantrove-1.3.0.zip"),
                 std::nullopt,
                 QStringLiteral("Envoi plus rapide et corrections de l'affichage des dates")});
             // A manual check reports its failure through the message line.
             harness.model().checkForUpdates(false);
             QTest::qWaitFor([&] { return harness.model().dropError().has_value(); }, 5000);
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
    };

    int failures = 0;
    for (const Shot &shot : shots) {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        StoredSecrets::remove(GoogleAuth::shared().emailAccount);
        WindowHarness harness(shot.history);
        shot.prepare(harness);
        harness.settle();
        QTest::qWait(200);
        const QImage image = harness.window()->grabWindow();
        const QString path = output.filePath(shot.name + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path)) {
            QTextStream(stderr) << "Capture impossible : " << path << '\n';
            ++failures;
        } else {
            QTextStream(stdout) << path << '\n';
        }
        delete harness.window()->property("pendingMime").value<QObject *>();
    }
    return failures == 0 ? 0 : 1;
}
