#include "fakeplay.h"
#include "fakeserver.h"
#include "playpublisher.h"
#include "publishtest.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <type_traits>

Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(FakePlay::Refusal)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.app");

using publishtest::await;
using publishtest::Outcome;

} // namespace

class TestPlayPublisher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void publishesThroughEveryStep();
    void checkMapsStatuses_data();
    void checkMapsStatuses();
    void refusalsOfPlay_data();
    void refusalsOfPlay();
    void retryAfterBeyondTheBound_data();
    void retryAfterBeyondTheBound();
    void insertEditNeedsStringId_data();
    void insertEditNeedsStringId();
    void fetchAppNameRules_data();
    void fetchAppNameRules();
    void uploadNeedsIntegralVersionCode_data();
    void uploadNeedsIntegralVersionCode();
    void usedVersionCodeGivesGoogleMessage();
    void unreadableFileFailsInTheClient();
    void committedEditIsGone();
    void piecesAreOneSegment_data();
    void piecesAreOneSegment();
    void dotPiecesAreRefused_data();
    void dotPiecesAreRefused();
    void transportFailurePassesThrough();
    void releaseReachesTheTrackBody_data();
    void releaseReachesTheTrackBody();
    void refusalsHaveTheirKindAndAction_data();
    void refusalsHaveTheirKindAndAction();
    void refusalsKnownByTheirReason_data();
    void refusalsKnownByTheirReason();
    void readBackNeedsTheVersionCodeOnTheTrack();
    void readBackLooksAtEveryReleaseAndCode_data();
    void readBackLooksAtEveryReleaseAndCode();
    void lostCommitIsNeverRepeated();
    void bundleListAsPlayGivesIt_data();
    void bundleListAsPlayGivesIt();
    void safeStepsRetryPassingFailures();
    void listingLanguagesAsPlayGivesThem_data();
    void listingLanguagesAsPlayGivesThem();
    void listingLanguagesReadInAnEditOfTheirOwn();
    void languagesAndNameReachTheTrackBody();
    void playRefusesWhatThePreCheckWouldHave_data();
    void playRefusesWhatThePreCheckWouldHave();

private:
    // Opens an edit and uploads a bundle of version code 42 into it; the edit's id.
    QString editWithBundle();
    QString writeFile(qint64 size);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlayPublisher::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("en-US"), QStringLiteral("Example")},
                             {QStringLiteral("fr-FR"), QStringLiteral("Exemple")}});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_play->becomePlayForThisProcess();
}

void TestPlayPublisher::cleanup() {
    m_play.reset();
    m_server.reset();
    m_dir.reset();
}

QString TestPlayPublisher::writeFile(qint64 size) {
    const QString path = m_dir->filePath(QStringLiteral("app-release %1.aab").arg(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(generator.bounded(256));
    file.write(bytes);
    return path;
}

void TestPlayPublisher::publishesThroughEveryStep() {
    const QString path = writeFile(3 * 1024 * 1024 + 17);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray sha256 =
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    PlayPublisher publisher(token);
    publisher.chunkSize = 1024 * 1024;

    const auto edit = await(publisher.insertEdit(package));
    QVERIFY2(edit.value, qPrintable(edit.error.value_or(QString())));
    const QString editId = *edit.value;
    QVERIFY(m_play->edit(editId));

    const auto name = await(publisher.fetchAppName(package, editId));
    QVERIFY(name.value);
    QCOMPARE(*name.value, std::optional<QString>(QStringLiteral("Example")));

    qint64 lastSent = -1;
    qint64 lastTotal = -1;
    const auto versionCode = await(publisher.uploadBundle(QUrl::fromLocalFile(path), package,
                                                          editId, [&](qint64 sent, qint64 total) {
                                                              QVERIFY(sent >= lastSent);
                                                              lastSent = sent;
                                                              lastTotal = total;
                                                          }));
    QVERIFY2(versionCode.value, qPrintable(versionCode.error.value_or(QString())));
    QCOMPARE(*versionCode.value, qint64(42));
    QCOMPARE(lastSent, file.size());
    QCOMPARE(lastTotal, file.size());

    const auto assigned = await(publisher.assignTrack(package, editId, 42, QStringLiteral("beta")));
    QVERIFY2(assigned.value, qPrintable(assigned.error.value_or(QString())));
    const auto committed = await(publisher.commit(package, editId));
    QVERIFY2(committed.value, qPrintable(committed.error.value_or(QString())));

    const QList<FakeRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 9);
    const QByteArray editPath = "/applications/com.example.app/edits/" + editId.toUtf8();
    const QByteArray session = "/upload/androidpublisher/v3" + editPath +
                               "/bundles?uploadType=resumable&upload_id=ADPycdt-session-1";
    const QList<QPair<QByteArray, QByteArray>> expected{
        {"POST", "/androidpublisher/v3/applications/com.example.app/edits"},
        {"GET", "/androidpublisher/v3" + editPath + "/listings"},
        {"POST", "/upload/androidpublisher/v3" + editPath + "/bundles?uploadType=resumable"},
        {"PUT", session},
        {"PUT", session},
        {"PUT", session},
        {"PUT", session},
        {"PUT", "/androidpublisher/v3" + editPath + "/tracks/beta"},
        {"POST", "/androidpublisher/v3" + editPath + ":commit"},
    };
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].method, expected[i].first);
        QCOMPARE(requests[i].target, expected[i].second);
        QCOMPARE(requests[i].header("authorization"), "Bearer " + token.toUtf8());
    }
    // Requests without a JSON body carry neither a body nor a Content-Type.
    for (int i : {0, 1, 2, 8}) {
        QCOMPARE(requests[i].bodySize, qint64(0));
        QVERIFY2(!requests[i].headers.contains("content-type"), requests[i].target.constData());
    }

    const FakeRequest &start = requests[2];
    QCOMPARE(start.header("x-upload-content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(start.header("x-upload-content-length"), QByteArray::number(file.size()));
    const QList<QByteArray> ranges{"bytes 0-1048575/3145745", "bytes 1048576-2097151/3145745",
                                   "bytes 2097152-3145727/3145745",
                                   "bytes 3145728-3145744/3145745"};
    for (int i = 0; i < ranges.size(); ++i) {
        QCOMPARE(requests[3 + i].header("content-range"), ranges[i]);
        QCOMPARE(requests[3 + i].header("content-type"), QByteArray("application/octet-stream"));
    }
    QCOMPARE(m_play->uploads().size(), 1);
    QCOMPARE(m_play->uploads().at(0).size, file.size());
    QCOMPARE(m_play->uploads().at(0).sha256, sha256);
    QVERIFY(m_play->uploads().at(0).resumable);

    const FakeRequest &track = requests[7];
    QCOMPARE(track.header("content-type"), QByteArray("application/json"));
    QVERIFY2(!track.body.contains(' ') && !track.body.contains('\n'), track.body.constData());
    const QJsonObject release{{QStringLiteral("status"), QStringLiteral("completed")},
                              {QStringLiteral("versionCodes"), QJsonArray{QStringLiteral("42")}}};
    const QJsonObject body{{QStringLiteral("track"), QStringLiteral("beta")},
                           {QStringLiteral("releases"), QJsonArray{release}}};
    QCOMPARE(QJsonDocument::fromJson(track.body).object(), body);

    const FakePlay::Edit done = *m_play->edit(editId);
    QVERIFY(done.committed);
    QCOMPARE(done.trackReleases.value(QStringLiteral("beta")), qint64(42));
}

void TestPlayPublisher::checkMapsStatuses_data() {
    using Kind = PlayPublisherError::Kind;
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("error"); // empty: success
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("google"); // Google's sentence kept beside the text

    QString combining;
    for (int i = 0; i < 400; ++i)
        combining += QStringLiteral("e\u0301");
    const auto refused = [](int status) {
        return QStringLiteral("Google Play a refusé la requête (HTTP %1) sans en donner la "
                              "raison : réessaie plus tard, puis vérifie l'application dans la "
                              "Play Console.")
            .arg(status);
    };
    const auto unavailable = [](int status) {
        return QStringLiteral("Google Play est indisponible pour le moment (HTTP %1) : réessaie "
                              "dans quelques minutes.")
            .arg(status);
    };

    QTest::newRow("204 empty") << FakeResponse::text(204, {}, {}) << QString() << 0 << QString();
    QTest::newRow("200") << FakeResponse::text(200, "text/plain", "ok") << QString() << 0
                         << QString();
    QTest::newRow("299") << FakeResponse::text(299, "text/plain", "ok") << QString() << 0
                         << QString();
    QTest::newRow("404 google error, no reason")
        << FakePlay::googleError(404, QStringLiteral("Edit not found: 123."),
                                 QStringLiteral("NOT_FOUND"))
        << QStringLiteral("Google Play a refusé la requête (HTTP 404) : le détail de Google est "
                          "donné à côté. Corrige ce qu'il indique, puis recommence.")
        << int(Kind::api) << QStringLiteral("Edit not found: 123.");
    // No page, text or JSON of an answer reaches the text: only Google's sentence, beside it.
    QTest::newRow("500 html page") << FakePlay::htmlPage(500, 1000) << unavailable(500)
                                   << int(Kind::unavailable) << QString();
    QTest::newRow("403 empty") << FakeResponse::text(403, {}, {})
                               << QStringLiteral("Ce compte n'a pas le droit de publier "
                                                 "l'application com.example.app : dans la Play "
                                                 "Console, « Utilisateurs et autorisations », "
                                                 "invite ce compte (ou le compte de service) avec "
                                                 "le droit de publier des versions, puis "
                                                 "recommence.")
                               << int(Kind::permissionDenied) << QString();
    QTest::newRow("short text body") << FakeResponse::text(502, "text/plain", "Bad gateway")
                                     << unavailable(502) << int(Kind::unavailable) << QString();
    QTest::newRow("oauth style error")
        << FakeResponse::text(400, "application/json", R"({"error":"invalid_grant"})")
        << refused(400) << int(Kind::api) << QString();
    QTest::newRow("message not a string")
        << FakeResponse::text(400, "application/json", R"({"error":{"message":7}})")
        << refused(400) << int(Kind::api) << QString();
    QTest::newRow("message that is markup")
        << FakePlay::googleError(400, QStringLiteral("<html><body>Bad</body></html>"),
                                 QStringLiteral("INVALID_ARGUMENT"))
        << refused(400) << int(Kind::api) << QString();
    QTest::newRow("long message cut at a character")
        << FakePlay::googleError(400, combining, QStringLiteral("INVALID_ARGUMENT"))
        << QStringLiteral("Google Play a refusé la requête (HTTP 400) : le détail de Google est "
                          "donné à côté. Corrige ce qu'il indique, puis recommence.")
        << int(Kind::api) << combining.left(600) + QChar(0x2026);
    // A 1xx answer has no content in HTTP/1.1, so only the status is left to report.
    // A 1xx is never final: the answer that follows it counts.
    FakeResponse interimFirst = FakeResponse::text(200, "application/json", "{}");
    interimFirst.interim = {102};
    QTest::newRow("1xx, then 200") << interimFirst << QString() << 0 << QString();
    QTest::newRow("300") << FakeResponse::text(300, "text/plain", "choices") << refused(300)
                         << int(Kind::api) << QString();
    QTest::newRow("invalid utf-8 body") << FakeResponse::text(500, "text/plain", "ab\xff\xfe cd")
                                        << unavailable(500) << int(Kind::unavailable) << QString();
}

void TestPlayPublisher::checkMapsStatuses() {
    QFETCH(FakeResponse, response);
    QFETCH(QString, error);
    QFETCH(int, kind);
    QFETCH(QString, google);
    m_play->setOverride(FakePlay::Step::commit, response);
    const PlayPublisher publisher(token);

    const auto outcome = await(publisher.commit(package, QStringLiteral("123")));
    if (error.isEmpty()) {
        QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    } else {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error, std::optional<QString>(error));
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind(kind)));
        QCOMPARE(outcome.googleMessage, google);
    }
}

// Every refusal of Play's, as Google writes it, known by its status and reason: the kind, a
// French text naming what to do, and Google's sentence beside it, never inside it.
void TestPlayPublisher::refusalsOfPlay_data() {
    using Kind = PlayPublisherError::Kind;
    using Refusal = FakePlay::Refusal;
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");
    const QString invite = QStringLiteral("« Utilisateurs et autorisations »");
    QTest::newRow("permission") << Refusal::permissionDenied << int(Kind::permissionDenied)
                                << invite;
    QTest::newRow("insufficient permission")
        << Refusal::insufficientPermission << int(Kind::permissionDenied) << invite;
    QTest::newRow("API disabled, project named")
        << Refusal::apiDisabled << int(Kind::apiDisabled)
        << QStringLiteral("projet Google Cloud 604983341123 : active-la");
    QTest::newRow("app unknown") << Refusal::packageNotFound << int(Kind::packageNotFound)
                                 << QStringLiteral("crée-la d'abord dans la Play Console");
    QTest::newRow("edit deleted") << Refusal::editDeleted << int(Kind::editConflict)
                                  << QStringLiteral("Un autre programme a modifié");
    QTest::newRow("edit conflict") << Refusal::editConflict << int(Kind::editConflict)
                                   << QStringLiteral("Un autre programme a modifié");
    QTest::newRow("rate limit") << Refusal::rateLimited << int(Kind::rateLimited)
                                << QStringLiteral("quota de l'API atteint");
    QTest::newRow("quota") << Refusal::quotaExceeded << int(Kind::rateLimited)
                           << QStringLiteral("quota de l'API atteint");
    QTest::newRow("backend error") << Refusal::backendError << int(Kind::unavailable)
                                   << QStringLiteral("indisponible pour le moment (HTTP 503)");
    QTest::newRow("internal error") << Refusal::internalError << int(Kind::unavailable)
                                    << QStringLiteral("indisponible pour le moment (HTTP 500)");
    QTest::newRow("401") << Refusal::unauthenticated << int(Kind::signInRefused)
                         << QStringLiteral("reconnecte-toi à Google");
    QTest::newRow("anything else") << Refusal::invalidArgument << int(Kind::api)
                                   << QStringLiteral("Google Play a refusé la requête (HTTP 400)");
    QTest::newRow("language without a listing")
        << Refusal::languageWithoutListing << int(Kind::languageWithoutListing)
        << QStringLiteral("retire les notes de cette langue ou ajoute sa fiche");
    QTest::newRow("HTML page") << Refusal::htmlPage << int(Kind::unavailable)
                               << QStringLiteral("indisponible pour le moment (HTTP 502)");
}

void TestPlayPublisher::refusalsOfPlay() {
    QFETCH(FakePlay::Refusal, refusal);
    QFETCH(int, kind);
    QFETCH(QString, says);
    // The commit is never repeated: the first answer is the one read.
    m_play->setOverride(FakePlay::Step::commit, FakePlay::refusal(refusal));
    const PlayPublisher publisher(token);
    const auto outcome = await(publisher.commit(package, QStringLiteral("123")));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind(kind)));
    QVERIFY2(outcome.error && outcome.error->contains(says), qPrintable(*outcome.error));
    const QString google = FakePlay::refusalMessage(refusal);
    QCOMPARE(outcome.googleMessage, google);
    if (!google.isEmpty())
        QVERIFY(!outcome.error->contains(google));
}

// A wait Google asks for beyond what is left of the bound ends the step at once, saying how
// long; one within it is waited out.
void TestPlayPublisher::retryAfterBeyondTheBound_data() {
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QString>("says"); // empty: waited out, then answered
    QTest::newRow("a day") << QByteArray("86400") << QStringLiteral("environ 24 h");
    QTest::newRow("90 minutes") << QByteArray("5400") << QStringLiteral("environ 2 h");
    QTest::newRow("ten minutes") << QByteArray("600") << QStringLiteral("environ 10 min");
    QTest::newRow("an HTTP date in two hours")
        << QLocale::c()
               .toString(QDateTime::currentDateTimeUtc().addSecs(7200),
                         QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
               .toLatin1()
        << QStringLiteral("environ 2 h");
    QTest::newRow("within the bound") << QByteArray("1") << QString();
}

void TestPlayPublisher::retryAfterBeyondTheBound() {
    QFETCH(QByteArray, retryAfter);
    QFETCH(QString, says);
    PlayPublisher publisher(token);
    publisher.retry = RetryPolicy{std::chrono::milliseconds(5), std::chrono::milliseconds(20),
                                  std::chrono::milliseconds(3000)};
    FakeResponse limited = FakePlay::refusal(FakePlay::Refusal::rateLimited);
    limited.headers.append({"Retry-After", retryAfter});
    m_play->failNext(FakePlay::Step::insertEdit, 1, limited);
    QElapsedTimer clock;
    clock.start();
    const auto outcome = await(publisher.insertEdit(package));
    if (says.isEmpty()) {
        QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
        QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 2);
        return;
    }
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::rateLimited));
    QVERIFY2(outcome.error->startsWith(QStringLiteral("Google Play demande d'attendre ") + says),
             qPrintable(*outcome.error));
    QCOMPARE(outcome.googleMessage, FakePlay::refusalMessage(FakePlay::Refusal::rateLimited));
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 1);
    QVERIFY(clock.elapsed() < 2000);
}

void TestPlayPublisher::insertEditNeedsStringId_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("id"); // empty: unexpected response

    QTest::newRow("google edit") << QByteArray(R"({"id":"0123","expiryTimeSeconds":"1"})")
                                 << QStringLiteral("0123");
    QTest::newRow("id is a number") << QByteArray(R"({"id":123})") << QString();
    QTest::newRow("no id") << QByteArray(R"({"expiryTimeSeconds":"1"})") << QString();
    QTest::newRow("array") << QByteArray(R"([{"id":"1"}])") << QString();
    QTest::newRow("not json") << QByteArray("id=1") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestPlayPublisher::insertEditNeedsStringId() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, id);
    m_play->setOverride(FakePlay::Step::insertEdit,
                        FakeResponse::text(200, "application/json", answer));
    const PlayPublisher publisher(token);

    const auto outcome = await(publisher.insertEdit(package));
    if (!id.isEmpty()) {
        QCOMPARE(outcome.value, std::optional(id));
    } else {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error,
                 std::optional(QStringLiteral("Réponse inattendue de l'API Play (edit sans id)")));
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::unexpectedResponse));
    }
}

void TestPlayPublisher::fetchAppNameRules_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::optional<QString>>("title");

    QTest::newRow("first title empty")
        << QByteArray(
               R"({"listings":[{"language":"en-US","title":""},{"language":"fr-FR","title":"Mon appli"}]})")
        << std::optional(QStringLiteral("Mon appli"));
    QTest::newRow("title not a string skipped")
        << QByteArray(R"({"listings":[{"title":5},{"language":"fr-FR"},{"title":"Deux"}]})")
        << std::optional(QStringLiteral("Deux"));
    QTest::newRow("empty listings") << QByteArray(R"({"listings":[]})") << std::optional<QString>();
    QTest::newRow("one element not an object")
        << QByteArray(R"({"listings":[{"title":"Un"},"x",{"title":"Deux"}]})")
        << std::optional<QString>();
    QTest::newRow("listings missing")
        << QByteArray(R"({"kind":"androidpublisher#listingsListResponse"})")
        << std::optional<QString>();
    QTest::newRow("listings an object")
        << QByteArray(R"({"listings":{"title":"Un"}})") << std::optional<QString>();
    QTest::newRow("only empty titles")
        << QByteArray(R"({"listings":[{"title":""}]})") << std::optional<QString>();
    QTest::newRow("not json") << QByteArray("<html>") << std::optional<QString>();
}

void TestPlayPublisher::fetchAppNameRules() {
    QFETCH(QByteArray, answer);
    QFETCH(std::optional<QString>, title);
    m_play->setOverride(FakePlay::Step::listings,
                        FakeResponse::text(200, "application/json", answer));
    const PlayPublisher publisher(token);

    const auto outcome = await(publisher.fetchAppName(package, QStringLiteral("1")));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(*outcome.value, title);
}

void TestPlayPublisher::uploadNeedsIntegralVersionCode_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<std::optional<qint64>>("versionCode");

    QTest::newRow("number") << QByteArray(R"({"versionCode":42,"sha1":"a","sha256":"b"})")
                            << std::optional<qint64>(42);
    QTest::newRow("integral float")
        << QByteArray(R"({"versionCode":42.0})") << std::optional<qint64>(42);
    QTest::newRow("int64 max") << QByteArray(R"({"versionCode":9223372036854775807})")
                               << std::optional<qint64>(Q_INT64_C(9223372036854775807));
    QTest::newRow("string") << QByteArray(R"({"versionCode":"42"})") << std::optional<qint64>();
    QTest::newRow("fraction") << QByteArray(R"({"versionCode":42.5})") << std::optional<qint64>();
    QTest::newRow("beyond int64") << QByteArray(R"({"versionCode":1e19})")
                                  << std::optional<qint64>();
    QTest::newRow("missing") << QByteArray(R"({"sha256":"b"})") << std::optional<qint64>();
    QTest::newRow("not json") << QByteArray("42") << std::optional<qint64>();
}

void TestPlayPublisher::uploadNeedsIntegralVersionCode() {
    QFETCH(QByteArray, answer);
    QFETCH(std::optional<qint64>, versionCode);
    m_play->setOverride(FakePlay::Step::uploadChunk,
                        FakeResponse::text(200, "application/json", answer));
    const PlayPublisher publisher(token);
    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);

    const auto outcome =
        await(publisher.uploadBundle(QUrl::fromLocalFile(writeFile(1000)), package, *edit.value));
    if (versionCode) {
        QCOMPARE(outcome.value, versionCode);
    } else {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error,
                 std::optional(QStringLiteral(
                     "Réponse inattendue de l'API Play (versionCode manquant après upload)")));
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::unexpectedResponse));
    }
}

void TestPlayPublisher::usedVersionCodeGivesGoogleMessage() {
    m_play->markVersionCodeUsed(package, 42);
    const PlayPublisher publisher(token);
    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);

    const auto outcome = await(
        publisher.uploadBundle(QUrl::fromLocalFile(writeFile(2000)), package, *edit.value, {}, 42));
    QCOMPARE(outcome.error,
             std::optional(QStringLiteral("Le code de version 42 est déjà utilisé sur Google "
                                          "Play : augmente versionCode dans le build, puis "
                                          "renvoie.")));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::versionCodeUsed));
    QCOMPARE(outcome.googleMessage,
             QStringLiteral("APK specifies a version code that has already been used."));
}

void TestPlayPublisher::unreadableFileFailsInTheClient() {
    const PlayPublisher publisher(token);
    const auto outcome = await(
        publisher.uploadBundle(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("missing.aab"))),
                               package, QStringLiteral("1")));
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transport);
    QVERIFY(m_server->requests().isEmpty());
}

void TestPlayPublisher::committedEditIsGone() {
    const PlayPublisher publisher(token);
    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);
    QVERIFY(await(publisher.commit(package, *edit.value)).value);

    const auto again = await(publisher.commit(package, *edit.value));
    QCOMPARE(again.kind, std::optional(PlayPublisherError::Kind::editConflict));
    QCOMPARE(again.googleMessage, QStringLiteral("This Edit has been deleted."));
    const auto unknown = await(publisher.insertEdit(QStringLiteral("com.unknown")));
    QCOMPARE(unknown.kind, std::optional(PlayPublisherError::Kind::packageNotFound));
    QCOMPARE(unknown.googleMessage, QStringLiteral("Package not found: com.unknown."));
}

void TestPlayPublisher::piecesAreOneSegment_data() {
    QTest::addColumn<QString>("packageName");
    QTest::addColumn<QString>("editId");
    QTest::addColumn<QByteArray>("target");

    const QByteArray api = "/androidpublisher/v3/applications/";
    QTest::newRow("real package unchanged")
        << QStringLiteral("com.Example_2.app") << QStringLiteral("0123456789")
        << api + "com.Example_2.app/edits/0123456789:commit";
    QTest::newRow("path characters kept")
        << QStringLiteral("a-._~!$&'()*+,;=:@z") << QStringLiteral("e")
        << api + "a-._~!$&'()*+,;=:@z/edits/e:commit";
    QTest::newRow("slash and dots escaped")
        << QStringLiteral("com.example/../../x") << QStringLiteral("e/../../y")
        << api + "com.example%2F..%2F..%2Fx/edits/e%2F..%2F..%2Fy:commit";
    QTest::newRow("query and fragment escaped")
        << QStringLiteral("a?b#c") << QStringLiteral("1?uploadType=media")
        << api + "a%3Fb%23c/edits/1%3FuploadType=media:commit";
    QTest::newRow("space percent and utf-8")
        << QStringLiteral("com example%41é") << QStringLiteral("\\e")
        << api + "com%20example%2541%C3%A9/edits/%5Ce:commit";
}

void TestPlayPublisher::piecesAreOneSegment() {
    QFETCH(QString, packageName);
    QFETCH(QString, editId);
    QFETCH(QByteArray, target);
    const PlayPublisher publisher(token);

    const auto outcome = await(publisher.commit(packageName, editId));
    QVERIFY(outcome.error); // the fake knows no such app
    const QList<FakeRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target, target);
}

void TestPlayPublisher::dotPiecesAreRefused_data() {
    QTest::addColumn<QString>("packageName");
    QTest::addColumn<QString>("editId");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("detail");

    const QString badPackage = QStringLiteral("nom de paquet invalide");
    const QString badEdit = QStringLiteral("identifiant d'edit invalide");
    const QString badTrack = QStringLiteral("canal invalide");
    QTest::newRow("empty package") << QString() << "1"
                                   << "beta" << badPackage;
    QTest::newRow("dot package") << "."
                                 << "1"
                                 << "beta" << badPackage;
    QTest::newRow("dot-dot package") << ".."
                                     << "1"
                                     << "beta" << badPackage;
    QTest::newRow("empty edit") << package << QString() << "beta" << badEdit;
    QTest::newRow("dot-dot edit") << package << ".."
                                  << "beta" << badEdit;
    QTest::newRow("dot track") << package << "1"
                               << "." << badTrack;
    QTest::newRow("empty track") << package << "1" << QString() << badTrack;
}

void TestPlayPublisher::dotPiecesAreRefused() {
    QFETCH(QString, packageName);
    QFETCH(QString, editId);
    QFETCH(QString, track);
    QFETCH(QString, detail);
    const PlayPublisher publisher(token);
    const auto expected =
        std::optional(QStringLiteral("Réponse inattendue de l'API Play (%1)").arg(detail));

    const auto assigned = await(publisher.assignTrack(packageName, editId, 42, track));
    QCOMPARE(assigned.error, expected);
    QCOMPARE(assigned.kind, std::optional(PlayPublisherError::Kind::unexpectedResponse));
    if (track == QLatin1String("beta")) {
        QCOMPARE(await(publisher.commit(packageName, editId)).error, expected);
        QCOMPARE(await(publisher.fetchAppName(packageName, editId)).error, expected);
        QCOMPARE(
            await(publisher.uploadBundle(QUrl::fromLocalFile(writeFile(10)), packageName, editId))
                .error,
            expected);
        if (editId == QLatin1String("1"))
            QCOMPARE(await(publisher.insertEdit(packageName)).error, expected);
    }
    QVERIFY(m_server->requests().isEmpty());
}

void TestPlayPublisher::transportFailurePassesThrough() {
    const PlayPublisher publisher(token);
    m_server->close();

    const auto outcome = await(publisher.insertEdit(package));
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transport);
    QVERIFY(outcome.error && !outcome.error->isEmpty());
    QVERIFY(!outcome.error->startsWith(QLatin1String("HTTP ")));
}

QString TestPlayPublisher::editWithBundle() {
    const PlayPublisher publisher(token);
    const auto edit = await(publisher.insertEdit(package));
    if (!edit.value)
        return {};
    const auto uploaded =
        await(publisher.uploadBundle(QUrl::fromLocalFile(writeFile(5000)), package, *edit.value));
    return uploaded.value == 42 ? *edit.value : QString();
}

void TestPlayPublisher::releaseReachesTheTrackBody_data() {
    QTest::addColumn<QString>("track");
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QByteArray>("release"); // the release object expected in the body

    const QString longest = QString(499, QLatin1Char('a')) + QStringLiteral("😀");
    QTest::newRow("production at 20 %")
        << "production" << std::optional<QString>() << QString() << 20.0 << false
        << QByteArray(R"({"status":"inProgress","userFraction":0.2,"versionCodes":["42"]})");
    QTest::newRow("full rollout is completed")
        << "production" << std::optional<QString>() << QString() << 100.0 << false
        << QByteArray(R"({"status":"completed","versionCodes":["42"]})");
    QTest::newRow("half a percent")
        << "production" << std::optional<QString>() << QString() << 0.5 << false
        << QByteArray(R"({"status":"inProgress","userFraction":0.005,"versionCodes":["42"]})");
    QTest::newRow("notes in the default language")
        << "beta" << std::optional(QStringLiteral("Corrige l'écran « Réglages »\nEt plus…"))
        << QString() << 100.0 << false
        << QByteArray(R"({"status":"completed","versionCodes":["42"],"releaseNotes":)"
                      R"([{"language":"fr-FR","text":"Corrige l'écran « Réglages »\nEt plus…"}]})");
    QTest::newRow("notes in a chosen language")
        << "internal" << std::optional(QStringLiteral("Fixes")) << QStringLiteral("en-GB") << 100.0
        << false
        << QByteArray(R"({"status":"completed","versionCodes":["42"],"releaseNotes":)"
                      R"([{"language":"en-GB","text":"Fixes"}]})");
    QTest::newRow("500 characters, one outside the BMP")
        << "beta" << std::optional(longest) << QStringLiteral("fr-FR") << 100.0 << false
        << QByteArray(R"({"status":"completed","versionCodes":["42"],"releaseNotes":)"
                      R"([{"language":"fr-FR","text":")" +
                      longest.toUtf8() + R"("}]})");
    QTest::newRow("empty notes are none")
        << "beta" << std::optional(QString()) << QString() << 100.0 << false
        << QByteArray(R"({"status":"completed","versionCodes":["42"]})");
    QTest::newRow("draft keeps no fraction")
        << "production" << std::optional<QString>() << QString() << 20.0 << true
        << QByteArray(R"({"status":"draft","versionCodes":["42"]})");
}

void TestPlayPublisher::releaseReachesTheTrackBody() {
    QFETCH(QString, track);
    QFETCH(std::optional<QString>, notes);
    QFETCH(QString, language);
    QFETCH(double, percent);
    QFETCH(bool, draft);
    QFETCH(QByteArray, release);
    m_play->setDefaultLanguage(package, QStringLiteral("fr-FR"));
    const QString editId = editWithBundle();
    QVERIFY(!editId.isEmpty());
    m_server->clearRequests();

    const PlayPublisher publisher(token);
    const auto assigned = await(publisher.assignTrack(
        package, editId, 42, track, ReleaseOptions{notes, language, percent, draft}));
    QVERIFY2(assigned.value, qPrintable(assigned.error.value_or(QString())));

    const FakeRequest put = m_server->requests().last();
    QCOMPARE(put.method, QByteArray("PUT"));
    const QJsonObject expected{
        {QStringLiteral("track"), track},
        {QStringLiteral("releases"), QJsonArray{QJsonDocument::fromJson(release).object()}}};
    QVERIFY(!expected.value(QStringLiteral("releases")).toArray().first().toObject().isEmpty());
    QCOMPARE(QJsonDocument::fromJson(put.body).object(), expected);
    // The default language is asked of the edit only when notes need it.
    const bool asked = m_server->requests().size() == 2;
    QCOMPARE(asked, notes && !notes->isEmpty() && language.isEmpty());
    if (asked)
        QVERIFY(m_server->requests().first().target.endsWith("/details"));
}

namespace {

enum class Refusal { draftApp, reviewNotAutomatic, reviewIsAutomatic };

} // namespace

void TestPlayPublisher::refusalsHaveTheirKindAndAction_data() {
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("google");

    QTest::newRow("draft app")
        << int(Refusal::draftApp) << int(PlayPublisherError::Kind::draftApp)
        << QStringLiteral("L'application est encore à l'état de brouillon sur Google Play : "
                          "seule une version brouillon peut y être créée. Envoie-la en "
                          "brouillon, puis publie-la depuis la Play Console.")
        << QStringLiteral("Only releases with status draft may be created on draft app.");
    QTest::newRow("review by hand only")
        << int(Refusal::reviewNotAutomatic) << int(PlayPublisherError::Kind::reviewNotAutomatic)
        << QStringLiteral("Google Play ne peut pas envoyer ces changements en examen "
                          "automatiquement. Valide-les sans envoi en examen, puis envoie-les en "
                          "examen depuis la Play Console.")
        << QStringLiteral("Changes cannot be sent for review automatically. Please set the "
                          "query parameter changesNotSentForReview to true. Once committed, the "
                          "changes in this edit can be sent for review from the Google Play "
                          "Console UI.");
    QTest::newRow("review automatic")
        << int(Refusal::reviewIsAutomatic) << int(PlayPublisherError::Kind::reviewIsAutomatic)
        << QStringLiteral("Google Play envoie les changements de cette application en examen "
                          "automatiquement : valide-les sans demander l'envoi manuel.")
        << QStringLiteral("Changes are sent for review automatically. The query parameter "
                          "changesNotSentForReview must not be set.");
}

// Each refusal ends in its kind and text with Google's words kept, and the action it offers
// (a draft release, the other review choice) then goes through in a new edit.
void TestPlayPublisher::refusalsHaveTheirKindAndAction() {
    QFETCH(int, refusal);
    QFETCH(int, kind);
    QFETCH(QString, error);
    QFETCH(QString, google);
    const auto which = Refusal(refusal);
    if (which == Refusal::draftApp)
        m_play->setDraftApp(package);
    if (which == Refusal::reviewNotAutomatic)
        m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
    const bool notSentAtFirst = which == Refusal::reviewIsAutomatic;
    const PlayPublisher publisher(token);

    const QString first = editWithBundle();
    QVERIFY(!first.isEmpty());
    QVERIFY(await(publisher.assignTrack(package, first, 42, QStringLiteral("beta"))).value);
    const auto refused = await(publisher.commit(package, first, notSentAtFirst));
    QCOMPARE(refused.kind, std::optional(PlayPublisherError::Kind(kind)));
    QCOMPARE(refused.error, std::optional(error));
    QCOMPARE(refused.googleMessage, google);
    QVERIFY(!m_play->edit(first)->committed);

    // The action, in a fresh edit as a send run again makes it: Play kept the refused edit's
    // bundle, which goes on the track without a second upload.
    const auto again = await(publisher.insertEdit(package));
    QVERIFY(again.value);
    const auto held = await(publisher.listBundles(package, *again.value));
    QVERIFY(held.value);
    QCOMPARE(held.value->size(), 1);
    QCOMPARE(held.value->first().versionCode, 42);
    QCOMPARE(held.value->first().sha256.toLatin1(), m_play->uploads().first().sha256);
    ReleaseOptions options;
    options.draft = which == Refusal::draftApp;
    QVERIFY(await(publisher.assignTrack(package, *again.value, 42, QStringLiteral("beta"), options))
                .value);
    const bool notSent = which == Refusal::reviewNotAutomatic;
    const auto committed = await(publisher.commit(package, *again.value, notSent));
    QVERIFY2(committed.value, qPrintable(committed.error.value_or(QString())));
    QCOMPARE(m_play->edit(*again.value)->changesNotSentForReview, std::optional(notSent));
    QCOMPARE(m_play->publishedTrack(package, QStringLiteral("beta"))
                 .first()
                 .toObject()
                 .value(QStringLiteral("status"))
                 .toString(),
             options.draft ? QStringLiteral("draft") : QStringLiteral("completed"));
    const QByteArray target = m_server->requests().last().target;
    QCOMPARE(target.endsWith("?changesNotSentForReview=true"), notSent);
}

void TestPlayPublisher::refusalsKnownByTheirReason_data() {
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    const QString reworded = QStringLiteral("This upload conflicts with an earlier one.");
    QTest::newRow("version code, by its reason")
        << FakePlay::googleError(403, reworded, QStringLiteral("PERMISSION_DENIED"),
                                 QStringLiteral("apkUpgradeVersionConflict"))
        << int(PlayPublisherError::Kind::versionCodeUsed)
        << QStringLiteral("Ce code de version est déjà utilisé sur Google Play : augmente "
                          "versionCode dans le build, puis renvoie.");
    QTest::newRow("package, by its reason")
        << FakePlay::googleError(404, QStringLiteral("Nothing of that name here."),
                                 QStringLiteral("NOT_FOUND"),
                                 QStringLiteral("applicationNotFound"))
        << int(PlayPublisherError::Kind::packageNotFound)
        << QStringLiteral("L'application %1 n'existe pas sur Google Play pour ce compte : "
                          "crée-la d'abord dans la Play Console avec ce compte, ou connecte-toi "
                          "avec le compte qui la gère.")
               .arg(package);
    QTest::newRow("the same words without a reason")
        << FakePlay::googleError(403, reworded, QStringLiteral("PERMISSION_DENIED"))
        << int(PlayPublisherError::Kind::permissionDenied)
        << QStringLiteral("Ce compte n'a pas le droit de publier l'application %1 : dans la Play "
                          "Console, « Utilisateurs et autorisations », invite ce compte (ou le "
                          "compte de service) avec le droit de publier des versions, puis "
                          "recommence.")
               .arg(package);
}

// Google's wording changes; the reason stays: a refusal is known by it whatever its text.
void TestPlayPublisher::refusalsKnownByTheirReason() {
    QFETCH(FakeResponse, response);
    QFETCH(int, kind);
    QFETCH(QString, error);
    m_play->setOverride(FakePlay::Step::commit, response);
    const PlayPublisher publisher(token);
    const auto outcome = await(publisher.commit(package, QStringLiteral("123")));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind(kind)));
    QCOMPARE(outcome.error, std::optional(error));
    QVERIFY(!outcome.googleMessage.isEmpty());
}

void TestPlayPublisher::readBackNeedsTheVersionCodeOnTheTrack() {
    const PlayPublisher publisher(token);
    m_play->setPublishedTrack(
        package, QStringLiteral("production"),
        QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")},
                               {QStringLiteral("versionCodes"), QJsonArray{QStringLiteral("7")}}}});

    // Uploaded and put on the track but not committed: not on Play.
    const QString open = editWithBundle();
    QVERIFY(await(publisher.assignTrack(package, open, 42, QStringLiteral("beta"))).value);
    QCOMPARE(await(publisher.trackHasVersionCode(package, QStringLiteral("beta"), 42)).value,
             std::optional(false));

    const QString sent = editWithBundle();
    QVERIFY(!sent.isEmpty());
    ReleaseOptions staged;
    staged.rolloutPercent = 10;
    staged.releaseNotes = QStringLiteral("Notes");
    QVERIFY(await(publisher.assignTrack(package, sent, 42, QStringLiteral("beta"), staged)).value);
    QVERIFY(await(publisher.commit(package, sent)).value);

    QCOMPARE(await(publisher.trackHasVersionCode(package, QStringLiteral("beta"), 42)).value,
             std::optional(true));
    QCOMPARE(await(publisher.trackHasVersionCode(package, QStringLiteral("beta"), 43)).value,
             std::optional(false));
    QCOMPARE(await(publisher.trackHasVersionCode(package, QStringLiteral("production"), 42)).value,
             std::optional(false));
    QCOMPARE(await(publisher.trackHasVersionCode(package, QStringLiteral("production"), 7)).value,
             std::optional(true));
    // The edits opened to read are deleted again.
    for (const FakePlay::Edit &edit : m_play->edits()) {
        if (edit.id != open && edit.id != sent)
            QVERIFY(edit.deleted);
    }

    // The releases as Play holds them.
    const auto edit = await(publisher.insertEdit(package));
    const auto releases = await(publisher.fetchTrack(package, *edit.value, QStringLiteral("beta")));
    QVERIFY(releases.value);
    QCOMPARE(releases.value->size(), 1);
    const TrackRelease release = releases.value->first();
    QCOMPARE(release.status, QStringLiteral("inProgress"));
    QCOMPARE(release.versionCodes, QList<qint64>{42});
    QCOMPARE(release.userFraction, std::optional(0.1));
    QCOMPARE(release.releaseNotes.value(0).second, QStringLiteral("Notes"));

    // A track Play cannot read makes no answer at all, not a "no".
    m_play->setOverride(FakePlay::Step::readTrack, FakePlay::htmlPage(403, 100));
    const auto unreadable =
        await(publisher.trackHasVersionCode(package, QStringLiteral("beta"), 42));
    QVERIFY(!unreadable.value);
    QVERIFY(unreadable.error);
}

void TestPlayPublisher::bundleListAsPlayGivesIt_data() {
    QTest::addColumn<QByteArray>("answer");   // empty: the fake's own answer after an upload
    QTest::addColumn<QString>("expected");    // code:sha256 joined by spaces; "error" for a failure

    const QByteArray digest(64, 'a');
    QTest::newRow("the fake, after an upload") << QByteArray() << "42:" + QString(digest);
    QTest::newRow("no bundle: the list left out") << QByteArray(R"({"kind":"x"})") << "";
    QTest::newRow("digest kept in lower case")
        << QByteArray(R"({"bundles":[{"versionCode":7,"sha256":")" + digest.toUpper() +
                      R"("},{"versionCode":8}]})")
        << "7:" + QString(digest) + " 8:";
    QTest::newRow("a digest that is none is dropped")
        << QByteArray(R"({"bundles":[{"versionCode":7,"sha256":"xyz"}]})") << "7:";
    QTest::newRow("list of the wrong type") << QByteArray(R"({"bundles":{}})") << "error";
    QTest::newRow("a bundle without its code")
        << QByteArray(R"({"bundles":[{"sha256":"ab"}]})") << "error";
    QTest::newRow("a code that is no integer")
        << QByteArray(R"({"bundles":[{"versionCode":7.5}]})") << "error";
    QTest::newRow("not JSON") << QByteArray("<html>") << "error";
}

void TestPlayPublisher::bundleListAsPlayGivesIt() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    const PlayPublisher publisher(token);
    const QString edit = answer.isEmpty() ? editWithBundle() : *await(publisher.insertEdit(package)).value;
    if (!answer.isEmpty()) {
        FakeResponse response = FakeResponse::json(200, QJsonObject{});
        response.body = answer;
        m_play->setOverride(FakePlay::Step::listBundles, response);
    }
    const auto listed = await(publisher.listBundles(package, edit));
    if (expected == "error") {
        QVERIFY(!listed.value);
        QCOMPARE(listed.kind, PlayPublisherError::Kind::unexpectedResponse);
        return;
    }
    QVERIFY2(listed.value, qPrintable(listed.error.value_or(QString())));
    QStringList got;
    for (const PlayBundle &bundle : *listed.value)
        got.append(QStringLiteral("%1:%2").arg(bundle.versionCode).arg(bundle.sha256));
    if (answer.isEmpty()) {
        // The fake holds the uploaded bytes' digest: the same as the file's.
        QCOMPARE(got.size(), 1);
        QVERIFY(got.first().startsWith("42:"));
        QCOMPARE(got.first().size(), 3 + 64);
        return;
    }
    QCOMPARE(got.join(u' '), expected);
}

void TestPlayPublisher::readBackLooksAtEveryReleaseAndCode_data() {
    QTest::addColumn<QJsonArray>("releases");
    QTest::addColumn<QList<qint64>>("found");
    QTest::addColumn<QList<qint64>>("missing");
    const auto release = [](const char *status, const QStringList &codes) {
        QJsonObject object{{QStringLiteral("status"), QString::fromLatin1(status)},
                           {QStringLiteral("versionCodes"), QJsonArray::fromStringList(codes)}};
        if (qstrcmp(status, "inProgress") == 0)
            object.insert(QStringLiteral("userFraction"), 0.2);
        return object;
    };
    // A staged release beside the one everybody has: both are on the track.
    QTest::newRow("two releases")
        << QJsonArray{release("completed", {"7"}), release("inProgress", {"42"})}
        << QList<qint64>{7, 42} << QList<qint64>{8, 41};
    QTest::newRow("several codes in a release")
        << QJsonArray{release("completed", {"40", "41", "43"})} << QList<qint64>{40, 41, 43}
        << QList<qint64>{42, 4};
    QTest::newRow("several codes, second release")
        << QJsonArray{release("completed", {"7"}), release("inProgress", {"40", "42"})}
        << QList<qint64>{7, 40, 42} << QList<qint64>{41};
}

void TestPlayPublisher::readBackLooksAtEveryReleaseAndCode() {
    QFETCH(QJsonArray, releases);
    QFETCH(QList<qint64>, found);
    QFETCH(QList<qint64>, missing);
    m_play->setPublishedTrack(package, QStringLiteral("production"), releases);
    const PlayPublisher publisher(token);
    for (const qint64 code : found)
        QCOMPARE(
            await(publisher.trackHasVersionCode(package, QStringLiteral("production"), code)).value,
            std::optional(true));
    for (const qint64 code : missing)
        QCOMPARE(
            await(publisher.trackHasVersionCode(package, QStringLiteral("production"), code)).value,
            std::optional(false));

    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);
    const auto read =
        await(publisher.fetchTrack(package, *edit.value, QStringLiteral("production")));
    QVERIFY(read.value);
    QCOMPARE(read.value->size(), releases.size());
    for (qsizetype i = 0; i < releases.size(); ++i) {
        const QJsonObject expected = releases.at(i).toObject();
        const TrackRelease &got = read.value->at(i);
        QCOMPARE(got.status, expected.value(QStringLiteral("status")).toString());
        QList<qint64> codes;
        for (const QJsonValue &code : expected.value(QStringLiteral("versionCodes")).toArray())
            codes.append(code.toString().toLongLong());
        QCOMPARE(got.versionCodes, codes);
        QCOMPARE(got.userFraction.has_value(), expected.contains(QStringLiteral("userFraction")));
    }
}

void TestPlayPublisher::lostCommitIsNeverRepeated() {
    const QString editId = editWithBundle();
    const PlayPublisher publisher(token);
    QVERIFY(await(publisher.assignTrack(package, editId, 42, QStringLiteral("beta"))).value);
    FakeResponse drop;
    drop.dropConnection = true;
    m_play->setOverride(FakePlay::Step::commit, drop);
    m_server->clearRequests();

    const auto outcome = await(publisher.commit(package, editId));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::commitUnconfirmed));
    QVERIFY(!outcome.googleMessage.isEmpty());
    // The network layer may send a request again once on a connection closed before any
    // answer; the program itself never does.
    QVERIFY(m_server->requests().size() <= 2);

    m_play->setOverride(FakePlay::Step::commit, FakePlay::htmlPage(503, 100));
    m_server->clearRequests();
    const auto busy = await(publisher.commit(package, editId));
    QCOMPARE(busy.kind, std::optional(PlayPublisherError::Kind::unavailable));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestPlayPublisher::safeStepsRetryPassingFailures() {
    PlayPublisher publisher(token);
    publisher.retry = RetryPolicy{std::chrono::milliseconds(5), std::chrono::milliseconds(20),
                                  std::chrono::milliseconds(3000)};
    int waits = 0;
    publisher.onRetryWait = [&waits](bool waiting) { waits += waiting ? 1 : 0; };
    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);

    m_play->failNext(FakePlay::Step::listings, 2, FakePlay::htmlPage(503, 100));
    m_play->failNext(FakePlay::Step::listings, 1,
                     FakePlay::googleError(429, QStringLiteral("Rate limit exceeded."),
                                           QStringLiteral("RESOURCE_EXHAUSTED")));
    QCOMPARE(await(publisher.fetchAppName(package, *edit.value)).value,
             std::optional(std::optional(QStringLiteral("Example"))));
    QCOMPARE(waits, 3);

    m_play->failNext(FakePlay::Step::details, 1, FakePlay::htmlPage(502, 100));
    m_play->failNext(FakePlay::Step::details, 1, FakePlay::htmlPage(500, 100));
    QCOMPARE(await(publisher.fetchDefaultLanguage(package, *edit.value)).value,
             std::optional(QStringLiteral("en-US")));

    // A refusal is not retried, and an answer that stays busy ends within the bound with it.
    waits = 0;
    m_play->setOverride(FakePlay::Step::listings, FakePlay::htmlPage(404, 100));
    QVERIFY(await(publisher.fetchAppName(package, *edit.value)).error);
    QCOMPARE(waits, 0);
    publisher.retry.giveUpAfter = std::chrono::milliseconds(200);
    m_play->setOverride(FakePlay::Step::listings, FakePlay::htmlPage(503, 100));
    const auto busy = await(publisher.fetchAppName(package, *edit.value));
    QCOMPARE(busy.kind, std::optional(PlayPublisherError::Kind::unavailable));
    QVERIFY(busy.googleMessage.isEmpty());
    QVERIFY(waits >= 1);

    // Creating an edit is asked again after a busy answer too: one more edit changes nothing
    // on Play.
    m_server->clearRequests();
    m_play->failNext(FakePlay::Step::insertEdit, 1,
                     FakePlay::refusal(FakePlay::Refusal::backendError));
    QVERIFY(await(publisher.insertEdit(package)).value);
    QCOMPARE(m_server->requests().size(), 2);
}

QTEST_GUILESS_MAIN(TestPlayPublisher)
#include "tst_playpublisher.moc"

Q_DECLARE_METATYPE(ListingLanguages)

// The default language first, then every listing's in Play's order, once each; an answer that
// does not read is an error, never an app with fewer languages.
void TestPlayPublisher::listingLanguagesAsPlayGivesThem_data() {
    QTest::addColumn<QByteArray>("details");
    QTest::addColumn<QByteArray>("listings");
    QTest::addColumn<std::optional<QStringList>>("languages"); // nothing: unexpectedResponse

    const QByteArray frDefault = R"({"defaultLanguage":"fr-FR","contactEmail":"a@b.c"})";
    QTest::newRow("default first, listing order kept")
        << frDefault
        << QByteArray(R"({"listings":[{"language":"en-US","title":"A"},)"
                      R"({"language":"fr-FR","title":"B"},{"language":"de-DE","title":"C"}]})")
        << std::optional(QStringList{"fr-FR", "en-US", "de-DE"});
    QTest::newRow("no listings at all: the default alone")
        << frDefault << QByteArray(R"({"kind":"androidpublisher#listingsListResponse"})")
        << std::optional(QStringList{"fr-FR"});
    QTest::newRow("listing without a language")
        << frDefault << QByteArray(R"({"listings":[{"title":"A"}]})")
        << std::optional<QStringList>();
    QTest::newRow("listings not a list")
        << frDefault << QByteArray(R"({"listings":{"language":"en-US"}})")
        << std::optional<QStringList>();
    QTest::newRow("not JSON") << frDefault << QByteArray("<html>") << std::optional<QStringList>();
    QTest::newRow("details without a default language")
        << QByteArray(R"({"contactEmail":"a@b.c"})")
        << QByteArray(R"({"listings":[{"language":"en-US"}]})") << std::optional<QStringList>();
}

void TestPlayPublisher::listingLanguagesAsPlayGivesThem() {
    QFETCH(QByteArray, details);
    QFETCH(QByteArray, listings);
    QFETCH(std::optional<QStringList>, languages);
    m_play->setOverride(FakePlay::Step::details,
                        FakeResponse::text(200, "application/json", details));
    m_play->setOverride(FakePlay::Step::listings,
                        FakeResponse::text(200, "application/json", listings));
    const PlayPublisher publisher(token);
    const auto outcome = await(publisher.fetchListingLanguages(package, QStringLiteral("7")));
    if (!languages) {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::unexpectedResponse));
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(outcome.value->defaultLanguage, languages->first());
    QCOMPARE(outcome.value->languages, *languages);
    // The two reads of edits.details.get and edits.listings.list, nothing else.
    const QList<FakeRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).target,
             QByteArray("/androidpublisher/v3/applications/com.example.app/edits/7/details"));
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).target,
             QByteArray("/androidpublisher/v3/applications/com.example.app/edits/7/listings"));
}

// Read for the window's dialog: an edit opened for it and deleted again, also when Play is
// busy for a moment (a read is asked again).
void TestPlayPublisher::listingLanguagesReadInAnEditOfTheirOwn() {
    m_play->setDefaultLanguage(package, QStringLiteral("fr-FR"));
    m_play->failNext(FakePlay::Step::listings, 1, FakePlay::refusal(FakePlay::Refusal::backendError));
    PlayPublisher publisher(token);
    publisher.retry.firstWait = std::chrono::milliseconds(1);
    const auto outcome = await(publisher.readListingLanguages(package));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(outcome.value->languages, (QStringList{"fr-FR", "en-US"}));
    QCOMPARE(m_play->requestCount(FakePlay::Step::listings), 2);
    QCOMPARE(m_play->edits().size(), 1);
    QCOMPARE(m_play->openEdits(), 0);
    QVERIFY(!m_play->edits().first().committed);
}

// Every language's text in one release, the default language's first, with the name; the
// fake keeps it as Play would and the commit takes it.
void TestPlayPublisher::languagesAndNameReachTheTrackBody() {
    const QString editId = editWithBundle();
    QVERIFY(!editId.isEmpty());
    m_server->clearRequests();
    ReleaseOptions options;
    options.releaseNotes = QStringLiteral("Corrections");
    options.notesLanguage = QStringLiteral("fr-FR");
    options.notesByLanguage = {{QStringLiteral("en-US"), QStringLiteral("Fixes")}};
    options.name = QStringLiteral("Printemps « 4.2 »");
    const PlayPublisher publisher(token);
    const auto assigned = await(publisher.assignTrack(package, editId, 42, "beta", options));
    QVERIFY2(assigned.value, qPrintable(assigned.error.value_or(QString())));
    QCOMPARE(m_server->requests().size(), 1);
    const QJsonObject release = QJsonDocument::fromJson(m_server->requests().last().body)
                                    .object()
                                    .value("releases")
                                    .toArray()
                                    .first()
                                    .toObject();
    QCOMPARE(release.value("name").toString(), QStringLiteral("Printemps « 4.2 »"));
    QCOMPARE(release.value("releaseNotes").toArray(),
             (QJsonArray{QJsonObject{{"language", "fr-FR"}, {"text", "Corrections"}},
                         QJsonObject{{"language", "en-US"}, {"text", "Fixes"}}}));
    const auto committed = await(publisher.commit(package, editId));
    QVERIFY2(committed.value, qPrintable(committed.error.value_or(QString())));
    const auto track = await(publisher.readTrackNow(package, QStringLiteral("beta")));
    QVERIFY(track.value);
    QCOMPARE(track.value->first().name, std::optional(QStringLiteral("Printemps « 4.2 »")));
    QCOMPARE(track.value->first().releaseNotes.size(), 2);
}

// What the program refuses before any request, Play refuses too when it gets it: notes in a
// language the app has no listing in (at the commit), a name over 50 characters (on the track).
void TestPlayPublisher::playRefusesWhatThePreCheckWouldHave_data() {
    QTest::addColumn<ReleaseOptions>("release");
    QTest::addColumn<bool>("atCommit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("google");

    ReleaseOptions unlisted;
    unlisted.notesByLanguage = {{QStringLiteral("it-IT"), QStringLiteral("Correzioni")}};
    QTest::newRow("language without a listing")
        << unlisted << true << int(PlayPublisherError::Kind::languageWithoutListing)
        << QStringLiteral("for language it-IT. Language is not associated with the app.");
    ReleaseOptions named;
    named.name = QString(51, QLatin1Char('n'));
    QTest::newRow("name of 51 characters")
        << named << false << int(PlayPublisherError::Kind::api)
        << QStringLiteral("Release name cannot be longer than 50 characters.");
}

void TestPlayPublisher::playRefusesWhatThePreCheckWouldHave() {
    QFETCH(ReleaseOptions, release);
    QFETCH(bool, atCommit);
    QFETCH(int, kind);
    QFETCH(QString, google);
    const QString editId = editWithBundle();
    QVERIFY(!editId.isEmpty());
    const PlayPublisher publisher(token);
    const auto assigned = await(publisher.assignTrack(package, editId, 42, "beta", release));
    publishtest::Outcome<void> refused = assigned;
    if (atCommit) {
        QVERIFY2(assigned.value, qPrintable(assigned.error.value_or(QString())));
        refused = await(publisher.commit(package, editId));
    }
    QVERIFY(!refused.value);
    QCOMPARE(int(refused.kind.value_or(PlayPublisherError::Kind::unexpectedResponse)), kind);
    QVERIFY2(refused.googleMessage.contains(google), qPrintable(refused.googleMessage));
    QVERIFY(!m_play->edit(editId)->committed);
}
