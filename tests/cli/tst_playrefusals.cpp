// Every refusal the fake Play can give, at the step where a send meets it, through the real
// `vantrove-cli send`: the row and the terminal get a French text that says what to do, Google's
// sentence beside it (never alone, never as the text), no raw body, and nothing left open on
// Play. The passing ones (a busy server, an edit another program overtook) are tried again and
// the send ends sent.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");

// How often the step is refused: every time, or the first few requests only.
constexpr int always = -1;

struct Expected {
    bool sent = false;
    QString refusal; // the history's name of the row's refusal, empty for none
    QString says;    // a piece of the French text that names what to do
};

} // namespace

Q_DECLARE_METATYPE(FakePlay::Step)
Q_DECLARE_METATYPE(FakePlay::Refusal)
Q_DECLARE_METATYPE(Expected)

class TestPlayRefusals : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sendMeetsRefusal_data();
    void sendMeetsRefusal();
    void tracksReadMeetsRefusal();

private:
    [[nodiscard]] QProcessEnvironment environment() const;
    void expectNextToken();

    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestPlayRefusals::init() {
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Mon appli")}});
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
    expectNextToken();
}

QProcessEnvironment TestPlayRefusals::environment() const {
    QProcessEnvironment env;
    m_oauth->addTo(env);
    env.insert("VANTROVE_PLAY_API_BASE", m_server->url("/androidpublisher/v3").toString());
    env.insert("VANTROVE_PLAY_UPLOAD_BASE",
               m_server->url("/upload/androidpublisher/v3").toString());
    return env;
}

void TestPlayRefusals::expectNextToken() {
    // The fake numbers the access tokens it issues.
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
}

void TestPlayRefusals::sendMeetsRefusal_data() {
    using Step = FakePlay::Step;
    using Refusal = FakePlay::Refusal;
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<Expected>("expected");

    const QString invite = QStringLiteral("« Utilisateurs et autorisations »");
    QTest::newRow("permission, creating the edit")
        << Step::insertEdit << always << Refusal::permissionDenied << QByteArray()
        << Expected{false, "permissionDenied", invite};
    QTest::newRow("permission, on the track")
        << Step::assignTrack << always << Refusal::insufficientPermission << QByteArray()
        << Expected{false, "permissionDenied", invite};
    QTest::newRow("API not enabled for the project")
        << Step::insertEdit << always << Refusal::apiDisabled << QByteArray()
        << Expected{false, "apiDisabled",
                    QStringLiteral("n'est pas activée pour le projet Google Cloud 604983341123")};
    QTest::newRow("app unknown")
        << Step::insertEdit << always << Refusal::packageNotFound << QByteArray()
        << Expected{false, "packageNotFound",
                    QStringLiteral("crée-la d'abord dans la Play Console")};
    QTest::newRow("401 from Play")
        << Step::insertEdit << always << Refusal::unauthenticated << QByteArray()
        << Expected{false, {}, QStringLiteral("reconnecte-toi à Google")};
    QTest::newRow("anything else, with Google's words beside")
        << Step::assignTrack << always << Refusal::invalidArgument << QByteArray()
        << Expected{false, {}, QStringLiteral("Google Play a refusé la requête (HTTP 400)")};
    QTest::newRow("notes in a language without a listing, at the commit")
        << Step::commit << always << Refusal::languageWithoutListing << QByteArray()
        << Expected{false, {}, QStringLiteral("retire les notes de cette langue ou ajoute sa fiche")};
    QTest::newRow("an HTML page, dropped")
        << Step::commit << always << Refusal::htmlPage << QByteArray()
        << Expected{false, {}, QStringLiteral("indisponible pour le moment (HTTP 502)")};

    // Another program changed the app: started again once, in a new edit.
    QTest::newRow("edit deleted at the commit, once")
        << Step::commit << 1 << Refusal::editDeleted << QByteArray() << Expected{true};
    QTest::newRow("edit deleted during the upload, once")
        << Step::uploadChunk << 1 << Refusal::editDeleted << QByteArray() << Expected{true};
    QTest::newRow("edit overtaken twice")
        << Step::assignTrack << 2 << Refusal::editConflict << QByteArray()
        << Expected{false, {}, QStringLiteral("Un autre programme a modifié")};

    // Passing failures: tried again within the bound, unless Google asks for longer.
    QTest::newRow("backend error creating the edit")
        << Step::insertEdit << 1 << Refusal::backendError << QByteArray() << Expected{true};
    QTest::newRow("internal error on the track")
        << Step::assignTrack << 2 << Refusal::internalError << QByteArray() << Expected{true};
    QTest::newRow("HTML page opening the upload")
        << Step::upload << 1 << Refusal::htmlPage << QByteArray() << Expected{true};
    QTest::newRow("rate limit during the upload, a day asked")
        << Step::uploadChunk << 1 << Refusal::rateLimited << QByteArray("86400")
        << Expected{false, {}, QStringLiteral("Google Play demande d'attendre environ 24 h")};
    QTest::newRow("busy creating the edit, two hours asked")
        << Step::insertEdit << always << Refusal::backendError << QByteArray("7200")
        << Expected{false, {}, QStringLiteral("Google Play demande d'attendre environ 2 h")};
    QTest::newRow("quota at the commit, never repeated")
        << Step::commit << always << Refusal::quotaExceeded << QByteArray()
        << Expected{false, {}, QStringLiteral("quota de l'API atteint")};
}

void TestPlayRefusals::sendMeetsRefusal() {
    QFETCH(FakePlay::Step, step);
    QFETCH(int, count);
    QFETCH(FakePlay::Refusal, refusal);
    QFETCH(QByteArray, retryAfter);
    QFETCH(Expected, expected);

    FakeResponse answer = FakePlay::refusal(refusal);
    if (!retryAfter.isEmpty())
        answer.headers.append({"Retry-After", retryAfter});
    if (count == always)
        m_play->setOverride(step, answer);
    else
        m_play->failNext(step, count, answer);
    const QString file = AabBuilder::writeBundle(m_dir.filePath("app.aab"), package, 57,
                                                 QStringLiteral("1.0"));

    const CliRunner runner(CliRunner::Home::test);
    QElapsedTimer clock;
    clock.start();
    const CliRunner::Result result =
        runner.run(CliRunner::buildProgram(), {"send", file, "--track", "beta"}, environment());
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    const BuildItem &row = history.first();
    // Nothing a send or a retry opened stays open on Play.
    QCOMPARE(m_play->openEdits(), 0);

    if (expected.sent) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.errText()));
        QCOMPARE(row.status, BuildItem::Status::sent);
        QVERIFY(m_play->edits().first().committed || m_play->edits().at(1).committed);
        return;
    }
    QCOMPARE(result.exitCode, 1);
    const QString error = QJsonDocument::fromJson(result.out).object().value("error").toString();
    QVERIFY2(error.contains(expected.says), qPrintable(error));
    QVERIFY2(result.errText().contains(QStringLiteral("Échec : ") + error), qPrintable(result.errText()));
    QCOMPARE(row.status, BuildItem::Status::failed);
    QCOMPARE(row.detail, std::optional(error));
    QCOMPARE(row.refusal ? row.refusal->historyName() : QString(), expected.refusal);

    // Google's sentence is the detail beside the text, never in it; a body without one (an HTML
    // page) leaves nothing of itself anywhere.
    const QString google = FakePlay::refusalMessage(refusal);
    if (google.isEmpty())
        QVERIFY(!row.googleMessage);
    else
        QCOMPARE(row.googleMessage, std::optional(google));
    for (const QString &text : {error, row.googleMessage.value_or(QString()), result.errText()}) {
        if (!google.isEmpty())
            QVERIFY2(!text.contains(google) || text == google, qPrintable(text));
        for (const char *raw : {"<", "{", "\"error\"", "html", "Server Error"})
            QVERIFY2(!text.contains(QLatin1String(raw), Qt::CaseInsensitive), qPrintable(text));
    }
    // A wait Google asked for beyond the bound ends the send at once.
    if (!retryAfter.isEmpty())
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

// `vantrove-cli tracks` reads Play through the same publisher: the same texts.
void TestPlayRefusals::tracksReadMeetsRefusal() {
    m_play->setOverride(FakePlay::Step::insertEdit,
                        FakePlay::refusal(FakePlay::Refusal::permissionDenied));
    const CliRunner runner(CliRunner::Home::test);
    const CliRunner::Result result =
        runner.run(CliRunner::buildProgram(), {"tracks", package}, environment());
    QCOMPARE(result.exitCode, 1);
    const QString all = result.outText() + result.errText();
    QVERIFY2(all.contains(QStringLiteral("« Utilisateurs et autorisations »")), qPrintable(all));
    QVERIFY2(!all.contains(FakePlay::refusalMessage(FakePlay::Refusal::permissionDenied)),
             qPrintable(all));
    QCOMPARE(m_play->openEdits(), 0);
}

QTEST_GUILESS_MAIN(TestPlayRefusals)
#include "tst_playrefusals.moc"
