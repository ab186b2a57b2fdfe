// A send cut off by the end of the process, at each of its steps: the next start shows the row
// as failed "Envoi interrompu", never as ready. The send runs in a child process, against fake
// Google servers of its own that never answer the step under test, and is killed (SIGKILL)
// once that step is shown.
#include "aabbuilder.h"
#include "appmodel.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "startup.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString accessToken = QStringLiteral("play-access-token");

std::optional<FakePlay::Step> playStep(const QString &name) {
    static const QHash<QString, FakePlay::Step> steps{
        {QStringLiteral("insertEdit"), FakePlay::Step::insertEdit},
        {QStringLiteral("upload"), FakePlay::Step::upload},
        {QStringLiteral("assignTrack"), FakePlay::Step::assignTrack},
        {QStringLiteral("commit"), FakePlay::Step::commit},
    };
    if (!steps.contains(name))
        return std::nullopt;
    return steps.value(name);
}

// Whether the history on disk holds the one row, saved as being sent. The window saves on a
// thread of its own: the step's text can show (the first two steps come within milliseconds of
// the start) before the row marked uploading is on disk, and a kill in that gap finds the row
// as it was taken in. A send is cut off at a step once both are true.
bool savedAsSending() {
    QFile file(Storage::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    return rows.size() == 1 &&
           rows.first().toObject().value(QStringLiteral("status")).toString() ==
               QStringLiteral("uploading");
}

// The child: takes the bundle in, sends it, and prints "AT" once the progress text that
// starts with shownText appears. The fake server never answers that step.
int runChild(const QString &step, const QString &shownText, const QString &bundlePath) {
    FakeServer server;
    if (!server.listen())
        return 3;
    FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
    oauth.addRefreshToken(QStringLiteral("1//refresh"));
    FakeResponse stall;
    stall.stall = true;
    oauth.setTokenOverride(step == QLatin1String("token")
                               ? stall
                               : FakeResponse::json(200, QJsonObject{{"access_token", accessToken},
                                                                     {"expires_in", 3599}}));
    FakePlay play(server);
    play.setExpectedToken(accessToken);
    play.addApp(package);
    play.setVersionCode(57);
    if (const auto playOne = playStep(step))
        play.setOverride(*playOne, stall);

    oauth.becomeGoogleForThisProcess();
    play.becomePlayForThisProcess();
    qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
    StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);

    AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
    startUp(model);
    model.intake()->takeIn(QUrl::fromLocalFile(bundlePath));
    if (!QTest::qWaitFor([&model] { return model.items().size() == 1; }, 20000))
        return 4;
    QObject::connect(model.sending(), &SendController::progressChanged, &model, [&model, shownText] {
        for (const QString &text : model.itemsModel()->progress()) {
            if (text.startsWith(shownText)) {
                std::printf("AT\n");
                std::fflush(stdout);
            }
        }
    });
    model.sending()->send(model.items().first().id);
    return QCoreApplication::exec();
}

} // namespace

class TestSendKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedMidSendComesBackInterrupted_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("shown");
        QTest::newRow("token") << "token"
                               << "Préparation…";
        QTest::newRow("insertEdit") << "insertEdit"
                                    << "Création d'une révision…";
        QTest::newRow("upload") << "upload"
                                << "Upload de l'AAB…";
        QTest::newRow("assignTrack") << "assignTrack"
                                     << "Assignation au canal";
        QTest::newRow("commit") << "commit"
                                << "Validation…";
    }

    void killedMidSendComesBackInterrupted() {
        QFETCH(QString, step);
        QFETCH(QString, shown);
        QFile::remove(Storage::filePath());
        QTemporaryDir files;
        const QString bundle = AabBuilder::writeBundle(files.filePath(QStringLiteral("app.aab")),
                                                       package, 3, QStringLiteral("1.0"));
        QVERIFY(!bundle.isEmpty());

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), step, shown, bundle});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(((output += child.readAllStandardOutput()).contains("AT") &&
                                  savedAsSending()) ||
                                     child.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill(); // SIGKILL: no handler, no clean-up, as a crash or a power cut
        QVERIFY(child.waitForFinished());

        AppModel restarted(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(restarted);
        QCOMPARE(restarted.items().size(), 1);
        const BuildItem row = restarted.items().first();
        QCOMPARE(row.status, BuildItem::Status::failed);
        QVERIFY(row.refusal == Refusal::interrupted);
        QCOMPARE(row.detail, std::optional<QString>(QStringLiteral("Envoi interrompu")));
        QCOMPARE(row.packageName, package);
    }
};

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                        QString::fromUtf8(argv[4]));
    qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
    TestSendKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendkill.moc"
