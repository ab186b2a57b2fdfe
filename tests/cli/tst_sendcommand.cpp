// `vantrove-cli send` run as a script runs it, against the local fake Google server: with the
// refresh token the window's sign-in stored, and with a service-account key whose assertion
// the fake checks with the key's public half. The history row it leaves, its output and its
// exit status.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "rsakeypair.h"
#include "singleinstance.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>


namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");
const QString serviceEmail = QStringLiteral("ci@vantrove-ci.iam.gserviceaccount.com");

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

} // namespace

class TestSendCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsWithStoredSignIn();
    void failedSendUpdatesTheSameRow();
    void notesAndRolloutReachTheTrack();
    void notesAreSentAsPlayCountsThem();
    void sendsWithServiceAccount();
    void badKeyFileFailsWithoutTouchingHistory();
    void notSignedIn();
    void openWindowKeepsItsHistory();
    void silentWindowIsReported();
    void usageErrors_data();
    void usageErrors();
    void preflightRefusals_data();
    void preflightRefusals();
    void warningsDoNotStopTheSend();
    void playRulesLetTheSendGoOn_data();
    void playRulesLetTheSendGoOn();
    void signalCancelsTheSend_data();
    void signalCancelsTheSend();

private:
    // Runs vantrove-cli with these arguments, serving the fake meanwhile.
    // With `signal`, sends it to the running program once `when` holds.
    Run run(const QStringList &arguments, int signal = 0, const std::function<bool()> &when = {});
    // The access token the fake issues next, made the one Play accepts.
    void expectNextToken();
    [[nodiscard]] QString ruledBundle(const QString &shape);
    QString bundle(const QString &name, qint64 versionCode);

    QTemporaryDir m_dir;
    RsaKeyPair m_pair;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    bool m_leaked = false;
};

void TestSendCommand::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_pair = RsaKeyPair::generate();
    QVERIFY(m_pair.privatePem.startsWith("-----BEGIN PRIVATE KEY-----"));
}

void TestSendCommand::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_oauth->addServiceAccount(serviceEmail, m_pair.publicPem);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Mon appli")}});
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
}

void TestSendCommand::cleanup() {
    QVERIFY2(!m_leaked, "a token was printed");
}

void TestSendCommand::expectNextToken() {
    // The fake numbers the access tokens it issues.
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
}

QString TestSendCommand::bundle(const QString &name, qint64 versionCode) {
    return AabBuilder::writeBundle(m_dir.filePath(name), package, versionCode,
                                   QStringLiteral("1.0"));
}

Run TestSendCommand::run(const QStringList &arguments, int signal,
                         const std::function<bool()> &when) {
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    // The fake answers from this thread's event loop, which turns while the program runs.
    const CliRunner::Result ran =
        CliRunner(CliRunner::Home::test).cli(QStringList{"send"} + arguments, env, {signal, when});
    Run result{ran.exitCode, ran.out, ran.errText()};
    // Nothing secret ever reaches the terminal.
    const QStringList secrets = m_oauth->issuedAccessTokens() << refreshToken;
    for (const QString &secret : secrets)
        if (result.out.contains(secret.toUtf8()) || result.err.contains(secret))
            m_leaked = true;
    return result;
}

void TestSendCommand::sendsWithStoredSignIn() {
    const QString file = bundle("app-release.aab", 57);
    expectNextToken();
    const Run result = run({file, "--track", "beta"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QByteArray("{\"file\":\"" + file.toUtf8() +
                                    "\",\"applicationId\":\"com.example.app\",\"versionCode\":57,"
                                    "\"track\":\"beta\",\"status\":\"sent\"}\n"));
    // The row's progress texts, in order, then the outcome.
    const QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines,
             (QStringList{"Préparation…", "Vérification du bundle…", "Préparation…",
                          "Création d'une révision…",
                          "Upload de l'AAB…",
                          "Assignation au canal Test ouvert (bêta)…", "Validation…",
                          "Vérification sur Google Play…", "Envoyé."}));
    QVERIFY(!result.err.contains(m_oauth->issuedAccessTokens().value(0)));

    // The send's edit, committed; then the edit that read the track back, not committed.
    QCOMPARE(m_play->edits().size(), 2);
    QVERIFY(m_play->edits().first().committed);
    QVERIFY(!m_play->edits().last().committed);
    QCOMPARE(m_play->edits().first().trackReleases.value("beta"), 57);
    QCOMPARE(m_oauth->tokenRequests().size(), 1);
    QCOMPARE(FakeOAuth::decodeForm(m_oauth->tokenRequests().first().body).value("grant_type"),
             QStringLiteral("refresh_token"));

    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::sent);
    QCOMPARE(history.first().filePath, file);
    QCOMPARE(history.first().track, QStringLiteral("beta"));
    QCOMPARE(history.first().versionCode, 57);
    QCOMPARE(history.first().appName, QStringLiteral("Mon appli"));
    QVERIFY(!history.first().detail);
}

void TestSendCommand::failedSendUpdatesTheSameRow() {
    const QString file = bundle("again.aab", 57);
    expectNextToken();
    QCOMPARE(run({file, "--track=internal"}).status, 0);
    const QList<BuildItem> before = Storage::read();
    QCOMPARE(before.size(), 1);

    // Sent again: the check before the upload finds the version code Play already has.
    m_play->markVersionCodeUsed(package, 57);
    expectNextToken();
    const Run result = run({"--track", "production", file});
    QCOMPARE(result.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.keys(), (QStringList{"applicationId", "error", "file", "problems", "refusal",
                                       "status", "track", "versionCode"}));
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(line.value("track").toString(), QStringLiteral("production"));
    QVERIFY(result.out.indexOf("\"status\"") < result.out.indexOf("\"error\""));
    const QString error = line.value("error").toString();
    QVERIFY(!error.isEmpty());
    QVERIFY(result.err.contains("Échec : " + error));

    const QList<BuildItem> after = Storage::read();
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().id, before.first().id);
    QCOMPARE(after.first().status, BuildItem::Status::failed);
    QCOMPARE(after.first().detail, error);
    QCOMPARE(after.first().track, QStringLiteral("production"));
    // What the first send learnt stays.
    QCOMPARE(after.first().appName, QStringLiteral("Mon appli"));

    // Another file of the same version is another row, at the top.
    const QString copy = bundle("copy.aab", 58);
    m_play->setVersionCode(58);
    expectNextToken();
    QCOMPARE(run({copy, "--track", "alpha"}).status, 0);
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().filePath, copy);
    QCOMPARE(rows.last().id, before.first().id);
}

void TestSendCommand::notesAndRolloutReachTheTrack() {
    const QString file = bundle("staged.aab", 57);
    expectNextToken();
    const Run result = run({file, "--track", "production", "--notes", "Corrections « diverses »",
                            "--rollout", "12.5"});
    QCOMPARE(result.status, 0);
    QVERIFY(m_play->edits().first().committed);
    const QJsonArray releases = m_play->edits().first().tracks.value("production");
    QCOMPARE(releases.size(), 1);
    const QJsonObject release = releases.first().toObject();
    QCOMPARE(release.value("status").toString(), QStringLiteral("inProgress"));
    QCOMPARE(release.value("userFraction").toDouble(), 0.125);
    const QJsonArray notes = release.value("releaseNotes").toArray();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first().toObject().value("text").toString(),
             QStringLiteral("Corrections « diverses »"));
    // The row keeps the choices, as a window send would.
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, BuildItem::Status::sent);
    QCOMPARE(rows.first().rolloutPercent, std::optional<double>(12.5));
    QCOMPARE(rows.first().releaseNotes, std::optional<QString>("Corrections « diverses »"));
}

// 300 emoji are 600 UTF-16 units but 300 characters for Play: sent whole, as the window would;
// the spaces around them are not part of the notes.
void TestSendCommand::notesAreSentAsPlayCountsThem() {
    QString rockets;
    for (int i = 0; i < 300; ++i)
        rockets += QStringLiteral("🚀");
    const QString file = bundle("rockets.aab", 57);
    expectNextToken();
    const Run result = run({file, "--track", "beta", "--notes", "  " + rockets + "\n"});
    QCOMPARE(result.status, 0);
    const QJsonObject release =
        m_play->edits().first().tracks.value("beta").first().toObject();
    QCOMPARE(release.value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(release.value("releaseNotes").toArray().first().toObject().value("text").toString(),
             rockets);
    QCOMPARE(Storage::read().first().releaseNotes, std::optional<QString>(rockets));
}

void TestSendCommand::sendsWithServiceAccount() {
    // No sign-in at all: the key alone authenticates.
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    const QByteArray key = m_pair.serviceAccountKey(serviceEmail);
    QFile keyFile(m_dir.filePath("ci-key.json"));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(key);
    keyFile.close();

    const QString file = bundle("ci.aab", 57);
    expectNextToken();
    const Run result = run({file, "--track", "internal", "--service-account", keyFile.fileName()});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.contains("\"status\":\"sent\""));
    QVERIFY(!result.out.contains("PRIVATE KEY") && !result.err.contains("PRIVATE KEY"));
    QCOMPARE(m_oauth->tokenRequests().size(), 1);
    QCOMPARE(FakeOAuth::decodeForm(m_oauth->tokenRequests().first().body).value("grant_type"),
             QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    QVERIFY(m_play->edits().first().committed);
    QCOMPARE(Storage::read().size(), 1);
    QCOMPARE(Storage::read().first().status, BuildItem::Status::sent);
}

void TestSendCommand::badKeyFileFailsWithoutTouchingHistory() {
    QFile keyFile(m_dir.filePath("broken.json"));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write("{\"type\": \"service_account\", ");
    keyFile.close();

    const Run result =
        run({bundle("k.aab", 57), "--track", "beta", "--service-account", keyFile.fileName()});
    QCOMPARE(result.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QVERIFY2(line.value("error").toString().contains("broken.json"),
             qPrintable(line.value("error").toString()));
    QVERIFY(m_oauth->tokenRequests().isEmpty());
    QVERIFY(m_play->edits().isEmpty());
    QVERIFY(!QFile::exists(Storage::filePath()));
}

void TestSendCommand::notSignedIn() {
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    const Run result = run({bundle("n.aab", 57), "--track", "beta"});
    QCOMPARE(result.status, 1);
    QCOMPARE(QJsonDocument::fromJson(result.out).object().value("error").toString(),
             QStringLiteral("Non connecté à Google"));
    QVERIFY(m_play->edits().isEmpty());
    QVERIFY(Storage::read().isEmpty());
}

void TestSendCommand::openWindowKeepsItsHistory() {
    // A window holds the history: the send goes through, its row is written in the file under
    // the window's rows, and the finished row goes to the window, with the id of the row it
    // already shows.
    BuildItem shown;
    shown.id = QUuid::createUuid();
    shown.packageName = package;
    shown.versionCode = 57;
    shown.filePath = bundle("w.aab", 57);
    shown.track = "internal";
    shown.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
    QVERIFY(!Storage::save({shown}));

    SingleInstance window(Storage::folderPath(),
                          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    QVERIFY(window.tryBecomePrimary());
    QSignalSpy rows(&window, &SingleInstance::rowReceived);
    QSignalSpy raised(&window, &SingleInstance::activationRequested);
    expectNextToken();
    const Run result = run({shown.filePath, "--track", "alpha"});

    QCOMPARE(result.status, 0);
    QVERIFY(result.err.contains("Vantrove est ouvert sur cet historique"));
    QVERIFY(m_play->edits().first().committed);
    QCOMPARE(rows.size(), 1);
    const BuildItem row = rows.at(0).at(0).value<BuildItem>();
    QCOMPARE(Storage::read(), QList<BuildItem>{row});
    QCOMPARE(row.id, shown.id);
    QCOMPARE(row.status, BuildItem::Status::sent);
    QCOMPARE(row.track, QStringLiteral("alpha"));
    QCOMPARE(row.versionCode, std::optional<qint64>(57));
    QCOMPARE(raised.size(), 0);
}

void TestSendCommand::silentWindowIsReported() {
    // The history is locked but nothing answers: the send still counts, its row is in the
    // history all the same, and it says that the window did not take it.
    QLockFile window(Storage::folderPath() + "/instance.lock");
    QVERIFY(window.tryLock(0));
    const QString file = bundle("s.aab", 58);
    expectNextToken();
    const Run result = run({file, "--track", "beta"});
    QCOMPARE(result.status, 0);
    QCOMPARE(QJsonDocument::fromJson(result.out).object().value("status").toString(),
             QStringLiteral("sent"));
    QVERIFY(result.err.contains("La fenêtre de Vantrove n'a pas répondu"));
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().filePath, QFileInfo(file).absoluteFilePath());
    QCOMPARE(history.first().status, BuildItem::Status::sent);
}

void TestSendCommand::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString f = QStringLiteral("x.aab");
    QTest::newRow("nothing") << QStringList{} << "Le fichier .aab à envoyer manque.";
    QTest::newRow("no track") << QStringList{f} << "Le canal manque (--track).";
    // No track is named so; whether the app has a well-formed name is asked of Play.
    QTest::newRow("not a track name")
        << QStringList{f, "--track", "wear:"} << "Canal invalide : « wear: »";
    QTest::newRow("track without value")
        << QStringList{f, "--track"} << "L'option --track attend une valeur.";
    QTest::newRow("unknown option")
        << QStringList{f, "--track", "beta", "--force"} << "Option inconnue : --force";
    QTest::newRow("two files") << QStringList{f, f, "--track", "beta"}
                               << "Un seul fichier par envoi.";
    QTest::newRow("twice") << QStringList{f, "--track", "beta", "--track=alpha"}
                           << "L'option --track est donnée deux fois.";
    QTest::newRow("notes too long")
        << QStringList{f, "--track", "beta", "--notes", QString(501, QLatin1Char('x'))}
        << "--notes : Les notes de version font 501 caractères, Google Play en accepte 500 au "
           "plus";
    QString rockets;
    for (int i = 0; i < 501; ++i)
        rockets += QStringLiteral("🚀");
    QTest::newRow("notes too long, counted as Play counts")
        << QStringList{f, "--track", "beta", "--notes", rockets}
        << "--notes : Les notes de version font 501 caractères";
    for (const char *bad : {"0", "0.004", "100.5", "-5", "dix", "10,5", "nan", "inf"})
        QTest::addRow("rollout %s", bad)
            << QStringList{f, "--track", "production", "--rollout", QString::fromLatin1(bad)}
            << QStringLiteral("--rollout « %1 » : le déploiement est un pourcentage")
                   .arg(QString::fromLatin1(bad));
    // The window applies a rollout to production only: on another track it would mean nothing.
    for (const char *track : {"internal", "alpha", "beta"})
        QTest::addRow("rollout on %s", track)
            << QStringList{f, "--track", QString::fromLatin1(track), "--rollout", "20"}
            << "--rollout : Le déploiement progressif ne s'applique qu'au canal production";
}

void TestSendCommand::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.startsWith(message), qPrintable(result.err));
    QVERIFY(result.err.contains("Usage : vantrove-cli send"));
    QVERIFY(m_oauth->tokenRequests().isEmpty());
    QVERIFY(!QFile::exists(Storage::filePath()));
}


void TestSendCommand::preflightRefusals_data() {
    QTest::addColumn<QString>("shape"); // how the bundle is made
    QTest::addColumn<int>("onPlay");    // 0: a fresh code, 1: code used by another bundle, 2: by this one
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sameBundle");

    QTest::newRow("unsigned") << "unsigned" << 0 << "unsigned" << false;
    QTest::newRow("debuggable") << "debuggable" << 0 << "debuggable" << false;
    QTest::newRow("debug certificate") << "debug" << 0 << "debugCertificate" << false;
    QTest::newRow("a member changed after signing") << "changed" << 0 << "signatureInvalid" << false;
    QTest::newRow("target too low") << "old" << 0 << "targetSdkTooLow" << false;
    QTest::newRow("version code used") << "release" << 1 << "versionCodeUsed" << false;
    QTest::newRow("same bundle on Play") << "release" << 2 << "versionCodeUsed" << true;
    // Play's rules on native code and components.
    QTest::newRow("arm64 library at 4 KB, target 36") << "pages4k" << 0 << "pageSize16k" << false;
    QTest::newRow("armeabi-v7a code alone") << "v7only" << 0 << "missing64Bit" << false;
    QTest::newRow("launcher without android:exported, target 36")
        << "noexported" << 0 << "exportedMissing" << false;
    QTest::newRow("launcher without android:exported, target 30: its level only")
        << "oldnoexported" << 0 << "targetSdkTooLow" << false;
}

// From outside: each blocking problem ends the command with exit 1 and its kind, and no upload
// request reaches Play.
void TestSendCommand::preflightRefusals() {
    QFETCH(QString, shape);
    QFETCH(int, onPlay);
    QFETCH(QString, kind);
    QFETCH(bool, sameBundle);

    using AabBuilder::Attribute;
    const QString path = m_dir.filePath(shape + ".aab");
    const QByteArray manifest = AabBuilder::manifestFor(package, 57, QStringLiteral("1.0"));
    QString file;
    if (shape == "unsigned") {
        file = AabBuilder::writeBundleWith(path, manifest);
    } else if (shape == "debug") {
        file = AabBuilder::writeSignedBundleWith(path, manifest, {}, TestSigner::Key::debug);
    } else if (shape == "changed") {
        file = AabBuilder::writeSignedBundleWith(path, manifest, {{"base/dex/classes.dex", "dex"}},
                                                 TestSigner::Key::release);
        QVERIFY(AabBuilder::replaceMember(file, "base/dex/classes.dex", "changed"));
    } else if (shape == "release") {
        file = bundle(shape + ".aab", 57);
    } else if (shape == "pages4k" || shape == "v7only" || shape.endsWith("noexported")) {
        file = ruledBundle(shape);
    } else {
        Attribute target = Attribute::withText("targetSdkVersion", shape == "old" ? "33" : "36")
                               .inAndroidNamespace();
        QList<Attribute> application;
        if (shape == "debuggable")
            application.append(Attribute::withText("debuggable", "true").inAndroidNamespace());
        const QByteArray custom = AabBuilder::manifest(
            {Attribute::withText("package", package), Attribute::withDecimal("versionCode", 57)},
            {AabBuilder::elementNode(AabBuilder::element("uses-sdk", {target})),
             AabBuilder::elementNode(AabBuilder::element("application", application))});
        file = AabBuilder::writeSignedBundleWith(path, custom, {}, TestSigner::Key::release);
    }
    QVERIFY(!file.isEmpty());
    if (onPlay > 0) {
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        const QByteArray digest =
            QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex();
        m_play->markVersionCodeUsed(package, 57, onPlay == 2 ? digest : QByteArray(64, 'e'));
    }

    expectNextToken();
    const Run result = run({file, "--track", "production"});
    QCOMPARE(result.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(line.value("refusal").toString(), QStringLiteral("preflight"));
    const QJsonArray problems = line.value("problems").toArray();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.at(0).toObject().value("kind").toString(), kind);
    QVERIFY(!problems.at(0).toObject().value("message").toString().isEmpty());
    if (kind == "versionCodeUsed")
        QCOMPARE(problems.at(0).toObject().value("sameBundle").toBool(!sameBundle), sameBundle);
    QVERIFY(result.err.contains("Vérification du bundle…"));
    QVERIFY(!result.err.contains("Upload de l'AAB…"));
    for (const FakeRequest &request : m_server->requests())
        QVERIFY2(!request.path.contains("/upload/"), qPrintable(request.path));
    QVERIFY(m_play->uploads().isEmpty());

    // The row says why; a used version code is the refusal the window already knows.
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::failed);
    QCOMPARE(history.first().refusal,
             kind == "versionCodeUsed" ? Refusal(Refusal::versionCodeUsed) : Refusal(Refusal::preflight));
    if (kind == "versionCodeUsed")
        QCOMPARE(history.first().sameBundle, sameBundle);
}

// Bundles that Play's rules let through: sent, with the warning said first when there is one.
void TestSendCommand::playRulesLetTheSendGoOn_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("warning");
    QTest::newRow("arm64 and x86_64 at 16 KB, target 36") << "pages16k" << QString();
    QTest::newRow("asks QUERY_ALL_PACKAGES")
        << "queryall"
        << "Avertissement : Autorisation android.permission.QUERY_ALL_PACKAGES : Google Play exige "
           "une déclaration dans la Play Console (Contenu de l'application › Autorisations "
           "sensibles)";
}

void TestSendCommand::playRulesLetTheSendGoOn() {
    QFETCH(QString, shape);
    QFETCH(QString, warning);
    const QString file = ruledBundle(shape);
    QVERIFY(!file.isEmpty());
    expectNextToken();
    const Run result = run({file, "--track", "internal"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(QJsonDocument::fromJson(result.out).object().value("status").toString(),
             QStringLiteral("sent"));
    QCOMPARE(m_play->uploads().size(), 1);
    if (warning.isEmpty()) {
        QVERIFY2(!result.err.contains("Avertissement"), qPrintable(result.err));
    } else {
        QVERIFY2(result.err.contains(warning), qPrintable(result.err));
        // Said before the upload.
        QVERIFY(result.err.indexOf("Avertissement") < result.err.indexOf("Upload de l'AAB…"));
    }
}

QString TestSendCommand::ruledBundle(const QString &shape) {
    using AabBuilder::elfLibrary;
    AabBuilder::ManifestShape manifest;
    manifest.package = package;
    manifest.versionCode = 57;
    QList<std::pair<QString, QByteArray>> members;
    if (shape == "pages4k")
        members.append({"base/lib/arm64-v8a/libgame.so",
                        elfLibrary(64, AabBuilder::machineAarch64, {0x1000, 0x1000})});
    if (shape == "pages16k")
        members += {{"base/lib/arm64-v8a/libgame.so",
                     elfLibrary(64, AabBuilder::machineAarch64, {0x4000, 0x4000})},
                    {"base/lib/x86_64/libgame.so", elfLibrary(64, AabBuilder::machineX8664, {0x4000})},
                    {"base/lib/armeabi-v7a/libgame.so", elfLibrary(32, AabBuilder::machineArm, {0x1000})}};
    if (shape == "v7only")
        members.append({"base/lib/armeabi-v7a/libgame.so",
                        elfLibrary(32, AabBuilder::machineArm, {0x1000})});
    if (shape.endsWith("noexported"))
        manifest.components = {{"activity", ".MainActivity", std::nullopt, true, {}}};
    if (shape == "oldnoexported")
        manifest.targetSdk = 30;
    if (shape == "queryall")
        manifest.permissions = {"android.permission.QUERY_ALL_PACKAGES"};
    return AabBuilder::writeSignedBundleWith(m_dir.filePath(shape + ".aab"),
                                             AabBuilder::manifestOf(manifest), members,
                                             TestSigner::Key::release);
}

// A warning is said on standard error and the send goes on: here, another signing certificate
// than the package's last bundle sent from this history.
void TestSendCommand::warningsDoNotStopTheSend() {
    const QString first = bundle("first.aab", 56);
    m_play->setVersionCode(56);
    expectNextToken();
    QCOMPARE(run({first, "--track", "internal"}).status, 0);
    const QList<BuildItem> before = Storage::read();
    QCOMPARE(before.size(), 1);
    QVERIFY(before.first().certSha256);

    // As if the last bundle sent had been signed with another key.
    BuildItem changed = before.first();
    changed.certSha256 = QStringLiteral("00:11:22");
    QVERIFY(!Storage::save({changed}));

    const QString next = bundle("next.aab", 57);
    m_play->setVersionCode(57);
    expectNextToken();
    const Run result = run({next, "--track", "internal"});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains("Avertissement : Certificat de signature différent"),
             qPrintable(result.err));
    QCOMPARE(m_play->uploads().size(), 2);
}

void TestSendCommand::signalCancelsTheSend_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

// Ctrl+C (or a CI runner's SIGTERM) during the upload: the real process stops its transfer,
// deletes its edit, commits nothing, says so on its JSON line and exits 128 + the signal; the
// history keeps the row as "Envoi annulé".
void TestSendCommand::signalCancelsTheSend() {
    QFETCH(int, signal);
    QFETCH(int, status);
    const QString file = bundle("cancelled.aab", 57);
    // The upload's answer would come after 30 s.
    m_play->setDelay(FakePlay::Step::uploadChunk, 30000);
    expectNextToken();
    const Run result = run({file, "--track", "beta"}, signal, [this] {
        return m_play->requestCount(FakePlay::Step::uploadChunk) == 1;
    });
    m_play->setDelay(FakePlay::Step::uploadChunk, 0);
    QCOMPARE(result.status, status);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("cancelled"));
    QCOMPARE(line.value("error").toString(), QStringLiteral("Envoi annulé"));
    QVERIFY(result.err.contains(QStringLiteral("Envoi annulé")));
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, BuildItem::Status::ready);
    QCOMPARE(rows.first().detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
}

QTEST_GUILESS_MAIN(TestSendCommand)
#include "tst_sendcommand.moc"
