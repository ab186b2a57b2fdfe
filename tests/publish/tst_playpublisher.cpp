#include "fakeplay.h"
#include "fakeserver.h"
#include "playpublisher.h"
#include "publishtest.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <type_traits>

Q_DECLARE_METATYPE(FakeResponse)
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

private:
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
    qputenv("VANTROVE_PLAY_API_BASE",
            m_server->url(QStringLiteral("/androidpublisher/v3")).toString().toUtf8());
    qputenv("VANTROVE_PLAY_UPLOAD_BASE",
            m_server->url(QStringLiteral("/upload/androidpublisher/v3")).toString().toUtf8());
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
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("error"); // empty: success

    const QByteArray html = FakePlay::htmlPage(500, 1000).body;
    QCOMPARE(html.size(), 1000);
    QString combining;
    for (int i = 0; i < 250; ++i)
        combining += QStringLiteral("e\u0301");

    QTest::newRow("204 empty") << FakeResponse::text(204, {}, {}) << QString();
    QTest::newRow("200") << FakeResponse::text(200, "text/plain", "ok") << QString();
    QTest::newRow("299") << FakeResponse::text(299, "text/plain", "ok") << QString();
    QTest::newRow("404 google error")
        << FakePlay::googleError(404, QStringLiteral("Edit not found: 123."),
                                 QStringLiteral("NOT_FOUND"))
        << QStringLiteral("Edit not found: 123.");
    QTest::newRow("500 html cut to 200")
        << FakePlay::htmlPage(500, 1000)
        << QStringLiteral("HTTP 500 ") + QString::fromUtf8(html.left(200));
    QTest::newRow("403 empty") << FakeResponse::text(403, {}, {}) << QStringLiteral("HTTP 403 ");
    QTest::newRow("short body whole") << FakeResponse::text(502, "text/plain", "Bad gateway")
                                      << QStringLiteral("HTTP 502 Bad gateway");
    QTest::newRow("oauth style error")
        << FakeResponse::text(400, "application/json", R"({"error":"invalid_grant"})")
        << QStringLiteral(R"(HTTP 400 {"error":"invalid_grant"})");
    QTest::newRow("message not a string")
        << FakeResponse::text(400, "application/json", R"({"error":{"message":7}})")
        << QStringLiteral(R"(HTTP 400 {"error":{"message":7}})");
    // A 1xx answer has no content in HTTP/1.1, so only the status is left to report.
    QTest::newRow("199") << FakeResponse::text(199, {}, {}) << QStringLiteral("HTTP 199 ");
    QTest::newRow("300") << FakeResponse::text(300, "text/plain", "choices")
                         << QStringLiteral("HTTP 300 choices");
    QTest::newRow("cut counts user-perceived characters")
        << FakeResponse::text(500, "text/plain; charset=utf-8", combining.toUtf8())
        << QStringLiteral("HTTP 500 ") + combining.left(400);
    QTest::newRow("invalid utf-8 body")
        << FakeResponse::text(500, "text/plain", "ab\xff\xfe cd") << QStringLiteral("HTTP 500 ");
}

void TestPlayPublisher::checkMapsStatuses() {
    QFETCH(FakeResponse, response);
    QFETCH(QString, error);
    m_play->setOverride(FakePlay::Step::commit, response);
    const PlayPublisher publisher(token);

    const auto outcome = await(publisher.commit(package, QStringLiteral("123")));
    if (error.isEmpty()) {
        QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    } else {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error, std::optional<QString>(error));
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::api));
    }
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
                                          "Play : augmente versionCode dans le build, puis "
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
    QCOMPARE(again.error, std::optional(QStringLiteral("This Edit has been deleted.")));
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

QTEST_GUILESS_MAIN(TestPlayPublisher)
#include "tst_playpublisher.moc"
