// The bundle upload through Play's resumable sessions, against the local Play: cuts, 503 and
// 429 answers are survived with the bytes exact, and a link that never comes back ends within
// the retry bound.

#include "fakeplay.h"
#include "fakeserver.h"
#include "playpublisher.h"
#include "publishtest.h"
#include "testauthority.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using publishtest::await;

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.app");
constexpr qint64 chunk = 256 * 1024;

RetryPolicy quickRetries(int giveUpAfterMs = 5000) {
    return RetryPolicy{std::chrono::milliseconds(5), std::chrono::milliseconds(40),
                       std::chrono::milliseconds(giveUpAfterMs)};
}

bool isSessionRequest(const FakeRequest &request) {
    return request.method == "PUT" && request.target.contains("upload_id=");
}

bool isChunk(const FakeRequest &request) {
    return request.method == "PUT" && request.target.contains("upload_id=") &&
           !request.header("content-range").startsWith("bytes */");
}

} // namespace

class TestResumableUpload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void survivesPassingFailures_data();
    void survivesPassingFailures();
    void wholeRestGoesInOneRequest_data();
    void wholeRestGoesInOneRequest();
    void fileThatShrinksEndsTheUpload();
    void cutThatNeverHealsEndsWithinTheBound();
    void failedSessionStartIsRetriedThenReported();
    void sessionAddressStaysOnTheService();
    void expiredSessionIsSaidSo();
    void expiredSessionStartsOverOnce_data();
    void expiredSessionStartsOverOnce();
    void rangeThatNeverMovesEndsBounded_data();
    void rangeThatNeverMovesEndsBounded();
    void retryAfterIsHonoured_data();
    void retryAfterIsHonoured();
    void progressResetsTheRetryBound();
    void refusedCertificateIsNotRetried();
    void backoffGrowsWithJitterAndGivesUp();

private:
    QString writeFile(qint64 size);
    [[nodiscard]] PlayPublisher publisher() const;
    QString openEdit();

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_sha256;
};

void TestResumableUpload::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_play->becomePlayForThisProcess();
}

void TestResumableUpload::cleanup() {
    m_play.reset();
    m_server.reset();
    m_dir.reset();
}

QString TestResumableUpload::writeFile(qint64 size) {
    const QString path = m_dir->filePath(QStringLiteral("bundle.aab"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(generator.bounded(256));
    file.write(bytes);
    m_sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return path;
}

PlayPublisher TestResumableUpload::publisher() const {
    PlayPublisher publisher(token);
    publisher.chunkSize = chunk;
    publisher.retry = quickRetries();
    return publisher;
}

QString TestResumableUpload::openEdit() {
    const auto edit = await(publisher().insertEdit(package));
    return edit.value.value_or(QString());
}

void TestResumableUpload::survivesPassingFailures_data() {
    QTest::addColumn<QList<qint64>>("cuts");
    QTest::addColumn<int>("dropsAfterCut"); // connections lost after each cut
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("status");

    const qint64 size = 5 * chunk + 1234;
    // Drops after a cut also cost the status queries and the resume their connections.
    QTest::newRow("cut inside the first chunk") << QList<qint64>{1000} << 0 << 0 << 0;
    QTest::newRow("cuts at several offsets")
        << QList<qint64>{chunk + 17, 3 * chunk - 1, 4 * chunk + 200000} << 0 << 0 << 0;
    QTest::newRow("cut on a chunk boundary") << QList<qint64>{2 * chunk} << 0 << 0 << 0;
    QTest::newRow("cut in the last piece") << QList<qint64>{size - 1} << 0 << 0 << 0;
    QTest::newRow("link down after a cut") << QList<qint64>{chunk + 4096} << 4 << 0 << 0;
    QTest::newRow("link down after two cuts") << QList<qint64>{1000, 3 * chunk + 77} << 3 << 0 << 0;
    QTest::newRow("two 503") << QList<qint64>{} << 0 << 2 << 503;
    QTest::newRow("three 429") << QList<qint64>{} << 0 << 3 << 429;
    QTest::newRow("cut then 503") << QList<qint64>{chunk + 5} << 0 << 1 << 503;
    QTest::newRow("two 500") << QList<qint64>{} << 0 << 2 << 500;
}

void TestResumableUpload::survivesPassingFailures() {
    QFETCH(QList<qint64>, cuts);
    QFETCH(int, dropsAfterCut);
    QFETCH(int, failures);
    QFETCH(int, status);
    const qint64 size = 5 * chunk + 1234;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    QVERIFY(!editId.isEmpty());
    for (const qint64 cut : std::as_const(cuts))
        m_play->cutUploadAt(cut, dropsAfterCut);
    if (failures > 0)
        m_play->failUploadChunks(failures, status);

    PlayPublisher client = publisher();
    QList<bool> waits;
    qint64 lastSent = 0;
    QList<qint64> shownWhileWaiting;
    client.onRetryWait = [&](bool waiting) {
        waits.append(waiting);
        if (waiting)
            shownWhileWaiting.append(lastSent);
    };
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId,
                                                   [&lastSent](qint64 sent, qint64 total) {
                                                       QVERIFY(sent <= total);
                                                       lastSent = sent;
                                                   }));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(*outcome.value, qint64(42));
    QCOMPARE(lastSent, size);

    QCOMPARE(m_play->uploads().size(), 1);
    QCOMPARE(m_play->uploads().at(0).size, size);
    QCOMPARE(m_play->uploads().at(0).sha256, m_sha256);

    // Every lost connection or refused chunk costs at most the one chunk that was on the wire.
    const int faults = int(cuts.size()) * (1 + dropsAfterCut) + failures;
    qint64 sentInChunks = 0;
    bool resumedInsideAChunk = false;
    for (const FakeRequest &request : m_server->requests()) {
        if (!isChunk(request))
            continue;
        sentInChunks += request.bodySize;
        const QByteArray range = request.header("content-range");
        const qint64 first = range.mid(6, range.indexOf('-') - 6).toLongLong();
        resumedInsideAChunk = resumedInsideAChunk || first % chunk != 0;
    }
    QVERIFY2(sentInChunks <= size + faults * chunk, qPrintable(QString::number(sentInChunks)));
    QVERIFY(sentInChunks >= size);
    // The row is told when a wait starts and when it ends; every refused chunk was waited out.
    QVERIFY(waits.size() >= 2 * failures);
    for (int i = 0; i < waits.size(); ++i)
        QCOMPARE(waits[i], i % 2 == 0);
    // While it waits, the row shows what Play held, never what was merely handed out.
    if (!cuts.isEmpty())
        QVERIFY(!shownWhileWaiting.isEmpty() && shownWhileWaiting.first() <= cuts.first());
    if (failures > 0 && cuts.isEmpty())
        QCOMPARE(shownWhileWaiting.first(), 0);
    if (dropsAfterCut > 0) {
        QVERIFY(!waits.isEmpty());
        // The session was asked what it held and the upload went on from the cut itself.
        QVERIFY(resumedInsideAChunk);
    }

    // The session's requests share one connection; only a lost one is replaced (a refused
    // chunk keeps it).
    QSet<int> connections;
    for (const FakeRequest &request : m_server->requests()) {
        if (isSessionRequest(request))
            connections.insert(request.connection);
    }
    const int lost = int(cuts.size()) * (1 + dropsAfterCut);
    QVERIFY2(connections.size() <= 1 + lost, qPrintable(QString::number(connections.size())));
    if (lost == 0)
        QCOMPARE(connections.size(), 1);
}

void TestResumableUpload::wholeRestGoesInOneRequest_data() {
    QTest::addColumn<std::optional<qint64>>("cut");
    QTest::newRow("nothing fails") << std::optional<qint64>();
    QTest::newRow("cut inside") << std::optional<qint64>(3 * chunk + 5);
}

// Without a bound on requests (the default), the bundle goes in one request, and after a cut
// the rest goes in one more, from the very byte Play holds.
void TestResumableUpload::wholeRestGoesInOneRequest() {
    QFETCH(std::optional<qint64>, cut);
    const qint64 size = 5 * chunk + 1234;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    if (cut)
        m_play->cutUploadAt(*cut);

    PlayPublisher client = publisher();
    client.chunkSize = PlayPublisher::defaultChunkSize;
    QList<qint64> progress;
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId,
                                                   [&progress](qint64 sent, qint64 total) {
                                                       QVERIFY(sent <= total);
                                                       progress.append(sent);
                                                   }));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(m_play->uploads().size(), 1);
    QCOMPARE(m_play->uploads().at(0).sha256, m_sha256);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), size);

    QList<QByteArray> ranges;
    QSet<int> connections;
    for (const FakeRequest &request : m_server->requests()) {
        if (isChunk(request))
            ranges.append(request.header("content-range"));
        if (isSessionRequest(request))
            connections.insert(request.connection);
    }
    const QByteArray whole =
        "bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size);
    if (!cut) {
        QCOMPARE(ranges, QList<QByteArray>{whole});
        QCOMPARE(connections.size(), 1);
    } else {
        const QByteArray rest = "bytes " + QByteArray::number(*cut) + '-' +
                                QByteArray::number(size - 1) + '/' + QByteArray::number(size);
        QCOMPARE(ranges, (QList<QByteArray>{whole, rest}));
        // The cut connection is replaced once, for the status query and the rest.
        QCOMPARE(connections.size(), 2);
    }
}

// The body streams from the disk while it is sent: a bundle cut short under the upload ends it
// with the reason, and nothing is sent again as if it could heal.
void TestResumableUpload::fileThatShrinksEndsTheUpload() {
    const qint64 size = 16 * 1024 * 1024;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    PlayPublisher client = publisher();
    client.chunkSize = PlayPublisher::defaultChunkSize;
    bool truncated = false;
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId,
                                                   [&truncated, path](qint64 sent, qint64) {
                                                       if (truncated || sent <= 0)
                                                           return;
                                                       truncated = true;
                                                       QFile file(path);
                                                       QVERIFY(file.resize(1024));
                                                   }));
    QVERIFY(truncated);
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.error,
             std::optional(QStringLiteral("Lecture de %1 impossible (le fichier a changé pendant "
                                          "l'envoi)")
                               .arg(path)));
    QVERIFY(m_play->uploads().isEmpty());
    int bodies = 0;
    for (const FakeRequest &request : m_server->requests())
        bodies += isChunk(request) ? 1 : 0;
    QVERIFY(bodies <= 1);
}

void TestResumableUpload::cutThatNeverHealsEndsWithinTheBound() {
    const QString path = writeFile(3 * chunk);
    const QString editId = openEdit();
    m_play->setUploadNeverHeals(true);
    PlayPublisher client = publisher();
    client.retry = quickRetries(400);

    QElapsedTimer timer;
    timer.start();
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId));
    const qint64 elapsed = timer.elapsed();
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::connectionLost));
    // The time the retries really took, rounded up, and the last cause.
    const QString text = outcome.error.value_or(QString());
    QVERIFY2(text.startsWith(QStringLiteral("Connexion à Google Play perdue : ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("réessayé pendant %1 s sans succès").arg((elapsed + 999) / 1000)) ||
                 text.contains(QStringLiteral("réessayé pendant %1 s sans succès").arg(elapsed / 1000)),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("puis renvoie.")), qPrintable(text));
    QVERIFY(!outcome.googleMessage.isEmpty());
    QVERIFY2(elapsed < 400 + 3000, qPrintable(QString::number(elapsed)));
    // It did try again more than once before giving up.
    int queries = 0;
    for (const FakeRequest &request : m_server->requests())
        queries += request.header("content-range").startsWith("bytes */") ? 1 : 0;
    QVERIFY(queries >= 2);
    QVERIFY(m_play->uploads().isEmpty());
}

void TestResumableUpload::failedSessionStartIsRetriedThenReported() {
    const QString path = writeFile(chunk + 1);
    const QString editId = openEdit();
    m_play->failNext(FakePlay::Step::upload, 2, FakePlay::htmlPage(503, 300));
    const auto healed = await(publisher().uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QCOMPARE(healed.value, std::optional<qint64>(42));

    // A refusal that is no passing failure ends at once, with its own text.
    const QString second = openEdit();
    m_server->clearRequests();
    m_play->setOverride(FakePlay::Step::upload, FakePlay::htmlPage(400, 300));
    const auto refused =
        await(publisher().uploadBundle(QUrl::fromLocalFile(path), package, second));
    // No word of the page reaches the text.
    QCOMPARE(refused.error,
             std::optional(QStringLiteral("Google Play a refusé la requête (HTTP 400) sans en "
                                          "donner la raison : réessaie plus tard, puis vérifie "
                                          "l'application dans la Play Console.")));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestResumableUpload::sessionAddressStaysOnTheService() {
    const QString path = writeFile(chunk);
    const QString editId = openEdit();
    FakeServer elsewhere;
    QVERIFY(elsewhere.listen());
    FakeResponse redirected = FakeResponse::text(200, {}, {});
    redirected.headers.append({"Location", elsewhere.url(QStringLiteral("/steal")).toEncoded()});
    m_play->setOverride(FakePlay::Step::upload, redirected);

    const auto outcome =
        await(publisher().uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::unexpectedResponse));
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestResumableUpload::expiredSessionIsSaidSo() {
    const QString path = writeFile(2 * chunk);
    const QString editId = openEdit();
    m_play->setOverride(
        FakePlay::Step::uploadChunk,
        FakePlay::googleError(404, QStringLiteral("Not Found"), QStringLiteral("NOT_FOUND")));
    const auto outcome =
        await(publisher().uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::uploadSessionExpired));
}

void TestResumableUpload::expiredSessionStartsOverOnce_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("410") << 410;
}

// Play forgot the session: a new one takes the bundle from its first byte, and the row ends
// well without the user pressing anything.
void TestResumableUpload::expiredSessionStartsOverOnce() {
    QFETCH(int, status);
    const qint64 size = 4 * chunk + 99;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    const FakeResponse gone =
        FakePlay::googleError(status, QStringLiteral("Not Found"), QStringLiteral("NOT_FOUND"));
    m_play->failNext(FakePlay::Step::uploadChunk, 1, gone);

    PlayPublisher client = publisher();
    client.chunkSize = PlayPublisher::defaultChunkSize;
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(m_play->uploads().size(), 1);
    QCOMPARE(m_play->uploads().at(0).sha256, m_sha256);
    int sessions = 0;
    for (const FakeRequest &request : m_server->requests())
        sessions += request.method == "POST" && request.target.contains("uploadType=resumable");
    QCOMPARE(sessions, 2);
}

void TestResumableUpload::rangeThatNeverMovesEndsBounded_data() {
    QTest::addColumn<QByteArray>("range"); // empty: none
    QTest::addColumn<qint64>("chunkSize");
    QTest::addColumn<int>("maxBodies");
    // At most the bundle twice, plus one chunk.
    QTest::newRow("Range stuck, chunks") << QByteArray("bytes=0-99") << chunk << 7;
    QTest::newRow("no Range, chunks") << QByteArray() << chunk << 7;
    QTest::newRow("no Range, whole bundle") << QByteArray() << qint64(0) << 2;
}

// A session that answers 308 and keeps nothing: tries are spaced out, the bundle goes out at
// most twice, and the upload ends with a text that says Play keeps refusing the bytes.
void TestResumableUpload::rangeThatNeverMovesEndsBounded() {
    QFETCH(QByteArray, range);
    QFETCH(qint64, chunkSize);
    QFETCH(int, maxBodies);
    const qint64 size = 3 * chunk;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    FakeResponse stuck;
    stuck.status = 308;
    if (!range.isEmpty())
        stuck.headers.append({"Range", range});
    m_play->setOverride(FakePlay::Step::uploadChunk, stuck);

    PlayPublisher client = publisher();
    client.chunkSize = chunkSize;
    int waits = 0;
    client.onRetryWait = [&waits](bool waiting) { waits += waiting ? 1 : 0; };
    QElapsedTimer timer;
    timer.start();
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QVERIFY(!outcome.value);
    QVERIFY(timer.elapsed() < 5000 + 2000);
    QVERIFY2(outcome.error && outcome.error->startsWith(
                                  QLatin1String("Google Play refuse les octets de l'AAB")),
             qPrintable(outcome.error.value_or(QString())));
    int bodies = 0;
    qint64 sent = 0;
    for (const FakeRequest &request : m_server->requests()) {
        if (isChunk(request)) {
            ++bodies;
            sent += request.bodySize;
        }
    }
    QVERIFY2(bodies <= maxBodies, qPrintable(QString::number(bodies)));
    QVERIFY(sent <= 2 * size + chunk);
    // The first 308 is progress (Play took 100 bytes); every try after it was waited for.
    QVERIFY(waits >= bodies - 2);
}

void TestResumableUpload::retryAfterIsHonoured_data() {
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("seconds") << QByteArray("1") << 5000 << true;
    QTest::newRow("HTTP date") << QByteArray("date") << 5000 << true; // 3 s from the answer
    QTest::newRow("past the bound") << QByteArray("30") << 1000 << false;
}

void TestResumableUpload::retryAfterIsHonoured() {
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, boundMs);
    QFETCH(bool, finishes);
    const QString path = writeFile(2 * chunk);
    const QString editId = openEdit();
    FakeResponse busy = FakePlay::googleError(429, QStringLiteral("Rate limit exceeded."),
                                              QStringLiteral("RESOURCE_EXHAUSTED"));
    if (retryAfter == "date")
        retryAfter = QLocale::c()
                         .toString(QDateTime::currentDateTimeUtc().addSecs(3),
                                   QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                         .toLatin1();
    busy.headers.append({"Retry-After", retryAfter});
    m_play->failNext(FakePlay::Step::uploadChunk, 1, busy);

    PlayPublisher client = publisher();
    client.retry = quickRetries(boundMs);
    QElapsedTimer timer;
    QList<qint64> waited;
    client.onRetryWait = [&](bool waiting) {
        if (waiting)
            timer.start();
        else
            waited.append(timer.elapsed());
    };
    QElapsedTimer total;
    total.start();
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId));
    if (!finishes) {
        // Waiting 30 s would end past the bound: it gives up at once, saying how long Play
        // asked to wait (not that the connection was lost).
        QCOMPARE(outcome.kind, std::optional(PlayPublisherError::Kind::rateLimited));
        QVERIFY2(outcome.error->startsWith(
                     QStringLiteral("Google Play demande d'attendre environ 30 s ")),
                 qPrintable(*outcome.error));
        QCOMPARE(outcome.googleMessage, QStringLiteral("Rate limit exceeded."));
        QVERIFY(total.elapsed() < 3000);
        QVERIFY(waited.isEmpty());
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(waited.size(), 1);
    QVERIFY2(waited.first() >= 900, qPrintable(QString::number(waited.first())));
}

// Each cut heals after a few failed tries; every cut costs less than the bound, all of them
// together more: what Play acknowledges in between starts the bound again.
void TestResumableUpload::progressResetsTheRetryBound() {
    const qint64 size = 8 * chunk;
    const QString path = writeFile(size);
    const QString editId = openEdit();
    for (int i = 1; i <= 6; ++i)
        m_play->cutUploadAt(i * chunk + 1000 * i, 4);

    PlayPublisher client = publisher();
    client.chunkSize = PlayPublisher::defaultChunkSize;
    const int boundMs = 600;
    client.retry = RetryPolicy{std::chrono::milliseconds(20), std::chrono::milliseconds(100),
                               std::chrono::milliseconds(boundMs)};
    QElapsedTimer timer;
    qint64 waitedInAll = 0;
    client.onRetryWait = [&](bool waiting) {
        if (waiting)
            timer.start();
        else
            waitedInAll += timer.elapsed();
    };
    const auto outcome = await(client.uploadBundle(QUrl::fromLocalFile(path), package, editId));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(m_play->uploads().at(0).sha256, m_sha256);
    QVERIFY2(waitedInAll > boundMs, qPrintable(QString::number(waitedInAll)));
}

// A certificate refused by the upload host ends the upload at once: the same certificate would
// come back at every try.
void TestResumableUpload::refusedCertificateIsNotRetried() {
    TestAuthority authority;
    const TestAuthority::Issued issued = authority.issue(TestAuthority::Flaw::expired);
    FakeServer tls;
    tls.useTls(issued.certificatePath, issued.keyPath);
    QVERIFY(tls.listen());
    qputenv("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());
    const QString path = writeFile(chunk);

    PlayPublisher client = publisher();
    client.uploadBase = tls.url(QStringLiteral("/upload/androidpublisher/v3")).toString();
    int waits = 0;
    client.onRetryWait = [&waits](bool waiting) { waits += waiting ? 1 : 0; };
    const auto outcome =
        await(client.uploadBundle(QUrl::fromLocalFile(path), package, QStringLiteral("e1")));
    qunsetenv("VANTROVE_CA_FILE");
    QVERIFY(outcome.transport);
    QCOMPARE(outcome.error,
             std::optional(QStringLiteral("Certificat de 127.0.0.1 refusé (certificat expiré) : "
                                          "rien n'a été envoyé.")));
    QCOMPARE(waits, 0);
    QVERIFY(tls.requests().isEmpty());
}

void TestResumableUpload::backoffGrowsWithJitterAndGivesUp() {
    Backoff backoff(RetryPolicy{std::chrono::milliseconds(100), std::chrono::milliseconds(400),
                                std::chrono::milliseconds(100000)});
    const QList<qint64> ceilings{100, 200, 400, 400, 400};
    for (const qint64 ceiling : ceilings) {
        const auto wait = backoff.nextWait();
        QVERIFY(wait);
        QVERIFY2(wait->count() >= ceiling / 2 && wait->count() <= ceiling,
                 qPrintable(QString::number(wait->count())));
    }
    backoff.reset();
    QVERIFY(backoff.nextWait()->count() <= 100);

    Backoff bounded(RetryPolicy{std::chrono::milliseconds(100), std::chrono::milliseconds(400),
                                std::chrono::milliseconds(40)});
    QVERIFY(!bounded.nextWait());
}

QTEST_GUILESS_MAIN(TestResumableUpload)
#include "tst_resumableupload.moc"
