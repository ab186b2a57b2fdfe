// `vantrove-cli tracks`, `promote` and `rollout` run as a script runs them, against the local
// fake Google seeded with an app live on production (41 for everyone, 42 at 10 %): what each
// command prints, the state it leaves on Play, the history rows it writes, its exit status.
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "liveapp.h"
#include "rsakeypair.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>


namespace {

const QString package = QStringLiteral("com.example.live");
const QString refreshToken = QStringLiteral("1//stored-refresh");
const QString serviceEmail = QStringLiteral("ci@vantrove-ci.iam.gserviceaccount.com");

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

using liveapp::release;
using liveapp::shapeOf;

} // namespace

class TestTracksCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tracksShowsWhatEachTrackServes();
    void rolloutMovesFromOutside();
    void promoteUploadsNothing();
    void refusedMoveFailsAndIsRecorded();
    void withServiceAccount();
    void reviewRefusalIsAnsweredNextTime();
    void signalCancelsAMove_data();
    void signalCancelsAMove();
    void moveKilledAfterTheCommitComesBackInterrupted();
    void usageErrors_data();
    void usageErrors();

private:
    // With `signal`, sends it to the running program once `when` holds.
    Run run(const QString &command, const QStringList &arguments, int signal = 0,
            const std::function<bool()> &when = {});
    void expectNextToken();

    QTemporaryDir m_dir;
    QByteArray m_publicPem;
    QString m_keyFile;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    bool m_leaked = false;
};

void TestTracksCommand::initTestCase() {
    QVERIFY(m_dir.isValid());
    const RsaKeyPair pair = RsaKeyPair::generate();
    m_publicPem = pair.publicPem;
    const QByteArray privatePem = pair.privatePem;
    QVERIFY(privatePem.startsWith("-----BEGIN PRIVATE KEY-----"));
    m_keyFile = m_dir.filePath(QStringLiteral("key.json"));
    QFile file(m_keyFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pair.serviceAccountKey(serviceEmail));
}

void TestTracksCommand::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_oauth->addServiceAccount(serviceEmail, m_publicPem);
    m_play = std::make_unique<FakePlay>(*m_server);
    liveapp::seed(*m_play, package);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
}

void TestTracksCommand::cleanup() {
    QVERIFY2(!m_leaked, "a token was printed");
}

void TestTracksCommand::expectNextToken() {
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
}

Run TestTracksCommand::run(const QString &command, const QStringList &arguments, int signal,
                           const std::function<bool()> &when) {
    expectNextToken();
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    // The fake answers from this thread's event loop, which turns while the program runs.
    const CliRunner::Result ran =
        CliRunner(CliRunner::Home::test).cli(QStringList{command} + arguments, env, {signal, when});
    Run result{ran.exitCode, ran.out, ran.errText()};
    const QStringList secrets = m_oauth->issuedAccessTokens() << refreshToken;
    for (const QString &secret : secrets)
        if (result.out.contains(secret.toUtf8()) || result.err.contains(secret))
            m_leaked = true;
    return result;
}

void TestTracksCommand::tracksShowsWhatEachTrackServes() {
    QJsonObject noted = release(42, QStringLiteral("inProgress"), 0.1);
    noted.insert(QStringLiteral("inAppUpdatePriority"), 3);
    noted.insert(QStringLiteral("releaseNotes"),
                 QJsonArray{QJsonObject{{QStringLiteral("language"), QStringLiteral("fr-FR")},
                                        {QStringLiteral("text"), QStringLiteral("Nouveautés")}}});
    m_play->setPublishedTrack(package, QStringLiteral("production"),
                              QJsonArray{release(41, QStringLiteral("completed")), noted});
    const Run result = run(QStringLiteral("tracks"), {package});
    QCOMPARE(result.status, 0);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 5); // four tracks, then the end of the last line
    QCOMPARE(lines.at(0), QByteArray(R"({"track":"internal","releases":[]})"));
    QCOMPARE(lines.at(3),
             QByteArray(R"({"track":"production","releases":[)"
                        R"({"versionCodes":[41],"status":"completed","name":"4.1"},)"
                        R"({"versionCodes":[42],"status":"inProgress","userFraction":0.1,)"
                        R"("name":"4.2","releaseNotes":[{"language":"fr-FR","text":"Nouveautés"}],)"
                        R"("inAppUpdatePriority":3}]})"));
    QVERIFY(lines.at(4).isEmpty());
    // Reading changes nothing: its edit is deleted, and the history is not written.
    QCOMPARE(m_play->edits().size(), 1);
    QVERIFY(m_play->edits().first().deleted);
    QVERIFY(!QFile::exists(Storage::filePath()));
}

void TestTracksCommand::rolloutMovesFromOutside() {
    // The send that put 42 out to 10 %, in the history: each move says so on its row too.
    BuildItem sent;
    sent.id = QUuid::createUuid();
    sent.packageName = package;
    sent.appName = QStringLiteral("Mon appli");
    sent.versionCode = 42;
    sent.versionName = QStringLiteral("4.2");
    sent.filePath = QStringLiteral("/nonexistent/app.aab");
    sent.track = QStringLiteral("production");
    sent.status = BuildItem::Status::sent;
    sent.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
    sent.rolloutPercent = 10;
    Storage::save({sent});
    struct Step {
        QStringList arguments;
        QString expected;
        std::optional<double> sentShare; // what the send's row then says
        bool sentHalted;
    };
    const QList<Step> steps{
        {{"--to", "50"}, "41:completed 42:inProgress:50", 50, false},
        {{"--halt"}, "41:completed 42:halted:50", 50, true},
        {{"--resume"}, "41:completed 42:inProgress:50", 50, false},
        {{"--complete"}, "42:completed", std::nullopt, false},
    };
    for (const Step &step : steps) {
        const Run result = run(QStringLiteral("rollout"),
                               QStringList{package, "--track", "production"} + step.arguments);
        QVERIFY2(result.status == 0, qPrintable(result.err));
        QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
                 step.expected);
        const QJsonObject line = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(line.value("status").toString(), QStringLiteral("done"));
        QCOMPARE(line.value("versionCode").toInteger(), 42);
        // The track as read back after the commit.
        QCOMPARE(shapeOf(line.value("releases").toArray()), step.expected);
        QVERIFY(result.err.endsWith(QStringLiteral("Vérification sur Google Play…\nFait.\n")));
        const BuildItem moved = Storage::read().last();
        QCOMPARE(moved.id, sent.id);
        QCOMPARE(moved.rolloutPercent, step.sentShare);
        QCOMPARE(moved.halted.value_or(false), step.sentHalted);
    }
    QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 5);
    history.removeLast();
    QStringList moves;
    for (const BuildItem &row : history) {
        moves.append(row.move.value_or(QString()));
        // Named as the send's row: "Mon appli 4.2 (42)".
        QCOMPARE(row.appName, sent.appName);
        QCOMPARE(row.versionLabel(), QStringLiteral("4.2 (42)"));
        QCOMPARE(row.status, BuildItem::Status::sent);
        QCOMPARE(row.track, QStringLiteral("production"));
    }
    QCOMPARE(moves, (QStringList{"complete", "resume", "halt", "rollout"}));
    QCOMPARE(history.last().rolloutPercent, std::optional<double>(50));
    QCOMPARE(history.last().detail,
             std::optional<QString>(
                 QStringLiteral("Déploiement de la version 42 sur Production : de 10 % à 50 %")));
}

void TestTracksCommand::promoteUploadsNothing() {
    const Run result = run(QStringLiteral("promote"),
                           {package, "42", "--to", "beta", "--notes", "Prête", "--priority", "2"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QJsonArray beta = m_play->publishedTrack(package, QStringLiteral("beta"));
    QCOMPARE(shapeOf(beta), QStringLiteral("42:completed"));
    QCOMPARE(beta.at(0).toObject().value("inAppUpdatePriority").toInt(), 2);
    QCOMPARE(beta.at(0).toObject().value("name").toString(), QStringLiteral("4.2"));
    QVERIFY(m_play->uploads().isEmpty());
    for (const FakeRequest &request : m_server->requests())
        QVERIFY2(!request.target.startsWith("/upload/"), request.target.constData());
    // Production is as it was.
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
             QStringLiteral("41:completed 42:inProgress:10"));
    const BuildItem row = Storage::read().value(0);
    QCOMPARE(row.move, std::optional<QString>(QStringLiteral("promote")));
    QCOMPARE(row.versionCode, std::optional<qint64>(42));
    QCOMPARE(row.inAppUpdatePriority, std::optional<int>(2));
    QCOMPARE(row.releaseNotes, std::optional<QString>(QStringLiteral("Prête")));
}

void TestTracksCommand::refusedMoveFailsAndIsRecorded() {
    const Run result =
        run(QStringLiteral("rollout"), {package, "--track", "production", "--to", "5"});
    QCOMPARE(result.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(line.value("error").toString(),
             QStringLiteral("Google Play n'accepte qu'une hausse du déploiement : il est à 10 %, "
                            "choisis plus de 10 %."));
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
             QStringLiteral("41:completed 42:inProgress:10"));
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::failed);

    // Play's own refusal: its words are kept beside the French text.
    const Run unknown = run(QStringLiteral("promote"), {package, "99", "--to", "alpha"});
    QCOMPARE(unknown.status, 1);
    const QJsonObject refused = QJsonDocument::fromJson(unknown.out).object();
    QVERIFY(refused.value("error").toString().startsWith(
        QStringLiteral("Google Play refuse ce changement du canal Test fermé (alpha)")));
    QCOMPARE(refused.value("googleMessage").toString(),
             QStringLiteral("Version code 99 does not exist."));
}

void TestTracksCommand::withServiceAccount() {
    const Run result = run(QStringLiteral("tracks"), {package, "--service-account", m_keyFile});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(m_oauth->tokenRequests().size(), 1);
    QCOMPARE(FakeOAuth::decodeForm(m_oauth->tokenRequests().first().body).value("grant_type"),
             QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    // A key that does not read fails the command before Play is asked anything.
    const Run broken =
        run(QStringLiteral("rollout"), {package, "--track", "production", "--halt",
                                        "--service-account", m_dir.filePath("missing.json")});
    QCOMPARE(broken.status, 1);
    QCOMPARE(m_play->edits().size(), 1);
}

void TestTracksCommand::reviewRefusalIsAnsweredNextTime() {
    m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
    const Run refused =
        run(QStringLiteral("rollout"), {package, "--track", "production", "--halt"});
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err.contains(QStringLiteral("Valide-les sans envoi en examen")));
    // The history remembers Play's answer: the same command commits without review.
    const Run again = run(QStringLiteral("rollout"), {package, "--track", "production", "--halt"});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
             QStringLiteral("41:completed 42:halted:10"));
    QCOMPARE(Storage::read().first().changesNotSentForReview, std::optional<bool>(true));
}

void TestTracksCommand::usageErrors_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString p = package;
    QTest::newRow("tracks without package")
        << "tracks" << QStringList{} << "Un paquet, et un seul.";
    QTest::newRow("tracks unknown option")
        << "tracks" << QStringList{p, "--track", "beta"} << "Option inconnue : --track";
    QTest::newRow("promote without code")
        << "promote" << QStringList{p, "--to", "beta"}
        << "Le paquet et le code de version à promouvoir sont attendus.";
    QTest::newRow("promote bad code") << "promote" << QStringList{p, "4x2", "--to", "beta"}
                                      << "Code de version invalide : « 4x2 ».";
    QTest::newRow("promote without track")
        << "promote" << QStringList{p, "42"} << "Le canal de destination manque (--to).";
    QTest::newRow("promote rollout on beta")
        << "promote" << QStringList{p, "42", "--to", "beta", "--rollout", "20"}
        << "--rollout : Le déploiement progressif ne s'applique qu'au canal production";
    for (const char *bad : {"6", "-1", "2.5", "haute"})
        QTest::addRow("priority %s", bad)
            << "promote" << QStringList{p, "42", "--to", "alpha", "--priority", bad}
            << QStringLiteral("--priority « %1 » : la priorité de mise à jour est un nombre "
                              "entier de 0 à 5.")
                   .arg(QString::fromLatin1(bad));
    QTest::newRow("rollout without action")
        << "rollout" << QStringList{p, "--track", "production"}
        << "Une seule action : --to, --halt, --resume ou --complete.";
    QTest::newRow("rollout two actions")
        << "rollout" << QStringList{p, "--track", "production", "--halt", "--to", "50"}
        << "Une seule action : --to, --halt, --resume ou --complete.";
    QTest::newRow("rollout without track")
        << "rollout" << QStringList{p, "--halt"} << "Le canal manque (--track).";
    for (const char *bad : {"0", "100.5", "dix"})
        QTest::addRow("rollout to %s", bad)
            << "rollout" << QStringList{p, "--track", "production", "--to", bad}
            << QStringLiteral("--to « %1 » : le déploiement est un pourcentage")
                   .arg(QString::fromLatin1(bad));
    QTest::newRow("flag with a value")
        << "rollout" << QStringList{p, "--track", "production", "--halt=yes"}
        << "L'option --halt ne prend pas de valeur.";
}

void TestTracksCommand::usageErrors() {
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(command, arguments);
    QCOMPARE(result.status, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("Usage : vantrove-cli ") + command));
    QVERIFY(m_oauth->tokenRequests().isEmpty());
    QVERIFY(!QFile::exists(Storage::filePath()));
}

void TestTracksCommand::signalCancelsAMove_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

// A rollout stopped by a signal while its track update is in flight: nothing committed, no
// edit left open, exit 128 + the signal, and the row it wrote first says it was cancelled.
void TestTracksCommand::signalCancelsAMove() {
    QFETCH(int, signal);
    QFETCH(int, status);
    m_play->setDelay(FakePlay::Step::assignTrack, 30000);
    const Run result =
        run(QStringLiteral("rollout"), {package, "--track", "production", "--to", "50"}, signal,
            [this] { return m_play->requestCount(FakePlay::Step::assignTrack) == 1; });
    QCOMPARE(result.status, status);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("cancelled"));
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
             QStringLiteral("41:completed 42:inProgress:10"));
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
    QVERIFY(rows.first().status != BuildItem::Status::failed);
}

// Killed outright once Play has committed, while it reads the track back: the row written
// before the first request, with the version code learnt from the track, comes back as
// interrupted, with what "Vérifier sur Google Play" needs.
void TestTracksCommand::moveKilledAfterTheCommitComesBackInterrupted() {
    m_play->setDelay(FakePlay::Step::readTrack, 30000);
    const Run result =
        run(QStringLiteral("rollout"), {package, "--track", "production", "--to", "50"}, SIGKILL,
            [this] { return m_play->requestCount(FakePlay::Step::readTrack) == 1; });
    QCOMPARE(result.status, -1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 1);
    QCOMPARE(shapeOf(m_play->publishedTrack(package, QStringLiteral("production"))),
             QStringLiteral("41:completed 42:inProgress:50"));
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    const BuildItem &row = rows.first();
    QCOMPARE(row.status, BuildItem::Status::failed);
    QCOMPARE(row.refusal, std::optional<Refusal>(Refusal::interrupted));
    QCOMPARE(row.move, std::optional<QString>(QStringLiteral("rollout")));
    QCOMPARE(row.versionCode, std::optional<qint64>(42));
    QCOMPARE(row.rolloutPercent, std::optional<double>(50));
}

QTEST_GUILESS_MAIN(TestTracksCommand)
#include "tst_trackscommand.moc"
