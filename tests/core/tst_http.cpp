#include "connectproxy.h"
#include "fakeserver.h"
#include "http.h"
#include "http2front.h"
#include "stallingrelay.h"
#include "testauthority.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

template <typename T> struct Outcome {
    std::optional<T> value;
    bool transportError = false;
    QString error; // description of whatever was thrown
    std::optional<Http::TransportError::Kind> kind;
    bool final = false;
    QString detail;
};

// Drives a coroutine that may throw to its end and keeps what it gave or threw.
template <typename T> Outcome<T> outcomeOf(std::function<QCoro::Task<T>()> start) {
    Outcome<T> outcome;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            outcome.value = co_await start();
        } catch (const Http::TransportError &e) {
            outcome.transportError = true;
            outcome.error = e.description();
            outcome.kind = e.kind();
            outcome.final = e.isFinal();
            outcome.detail = e.detail();
        } catch (const Error &e) {
            outcome.error = e.description();
        }
    };
    QCoro::waitFor(wrapper());
    return outcome;
}

// Bytes that differ from block to block, so that a lost, repeated or reordered block shows.
QByteArray patternBlock(qint64 index, qint64 size) {
    QByteArray block(size, Qt::Uninitialized);
    char *bytes = block.data();
    quint64 state = 0x9E3779B97F4A7C15ull * quint64(index + 1);
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = char(state);
    }
    return block;
}

// Sets an environment variable for the life of the value, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// No proxy from the environment of whoever runs the tests.
struct NoProxy {
    ScopedEnv a{"http_proxy", QByteArray()};
    ScopedEnv b{"https_proxy", QByteArray()};
    ScopedEnv c{"HTTPS_PROXY", QByteArray()};
    ScopedEnv d{"all_proxy", QByteArray()};
    ScopedEnv e{"ALL_PROXY", QByteArray()};
    ScopedEnv f{"no_proxy", QByteArray()};
    ScopedEnv g{"NO_PROXY", QByteArray()};
};

using Kind = Http::TransportError::Kind;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes: nothing listens there
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersOfAnyStatusAreReturned_data();
    void answersOfAnyStatusAreReturned();
    void requestCarriesMethodHeadersAndBody();
    void transportFailuresAreThrown_data();
    void transportFailuresAreThrown();
    void slowButSteadyAnswerIsNotIdle();
    void concurrentRequests();
    void bodyCutShortIsATransportFailure_data();
    void bodyCutShortIsATransportFailure();
    void downloadCapIsTheLargestFileAccepted_data();
    void downloadCapIsTheLargestFileAccepted();
    void answersOfTheWire_data();
    void answersOfTheWire();
    void keptConnectionClosedByTheServerIsReplaced();
    void redirectIsReturnedNotFollowed();
    void certificates_data();
    void certificates();
    void connectProxy_data();
    void connectProxy();
    void plainRequestGoesThroughHttpProxy();
    void http2WhenTheServerOffersIt();
    void everyKindOfRequestOverHttp2_data();
    void everyKindOfRequestOverHttp2();
    void stalledHttp2ConnectionIsNotReused();
    void uploadStreamsTheFileAndReportsWhatWasWritten_data();
    void uploadStreamsTheFileAndReportsWhatWasWritten();

private:
    NoProxy m_noProxy;
};

void TestHttp::answersOfAnyStatusAreReturned_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200") << 200 << QByteArray(R"({"ok":true})");
    QTest::newRow("204 empty") << 204 << QByteArray();
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"invalid_grant"})");
    QTest::newRow("404") << 404 << QByteArray("<html>not here</html>");
    QTest::newRow("500") << 500 << QByteArray("boom");
    QTest::newRow("503") << 503 << QByteArray("later");
}

void TestHttp::answersOfAnyStatusAreReturned() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/thing"), [&](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(status, "text/x-test", body);
        response.headers.append({QByteArray("X-Answer"), QByteArray("yes")});
        return response;
    });

    const auto outcome = outcomeOf<Http::Response>(
        [&] { return Http::data(Http::makeRequest(server.url(QStringLiteral("/thing")))); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(status));
    QCOMPARE(outcome.value->body, body);
    bool found = false;
    for (const auto &[name, value] : outcome.value->headers) {
        if (name.compare("x-answer", Qt::CaseInsensitive) == 0) {
            QCOMPARE(value, QByteArray("yes"));
            found = true;
        }
    }
    QVERIFY(found);
}

void TestHttp::requestCarriesMethodHeadersAndBody() {
    FakeServer server;
    QVERIFY(server.listen());

    Http::Request request =
        Http::makeRequest(server.url(QStringLiteral("/edit?x=1&y=a%20b")), 120);
    request.setRawHeader("Authorization", "Bearer t0k3n");
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = R"({"track":"internal"})";

    const auto outcome =
        outcomeOf<Http::Response>([&] { return Http::data(request, "PATCH", body); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(404)); // the default fallback

    QCOMPARE(server.requests().size(), 1);
    const FakeRequest received = server.requests().first();
    QCOMPARE(received.method, QByteArray("PATCH"));
    QCOMPARE(received.path, QStringLiteral("/edit"));
    QCOMPARE(received.query.queryItemValue(QStringLiteral("y"), QUrl::FullyDecoded),
             QStringLiteral("a b"));
    QCOMPARE(received.header("authorization"), QByteArray("Bearer t0k3n"));
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(received.body, body);
    QVERIFY(received.header("expect").isEmpty());
}

void TestHttp::transportFailuresAreThrown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Kind>("expected");
    QTest::addColumn<QString>("text");

    QTest::newRow("refused connection")
        << QStringLiteral("refused") << Kind::refused
        << QStringLiteral("Connexion refusée par 127.0.0.1 : aucun service à cette adresse.");
    QTest::newRow("unknown host")
        << QStringLiteral("unknown host") << Kind::dns
        << QStringLiteral("Adresse nonexistent.invalid introuvable : vérifie la connexion "
                          "Internet.");
    QTest::newRow("idle before any answer")
        << QStringLiteral("stall") << Kind::timedOut
        << QStringLiteral("Délai d'attente dépassé : 127.0.0.1 n'a rien envoyé ni reçu pendant "
                          "1 s.");
    QTest::newRow("idle in the middle of the body")
        << QStringLiteral("stall after bytes") << Kind::timedOut
        << QStringLiteral("Délai d'attente dépassé : 127.0.0.1 n'a rien envoyé ni reçu pendant "
                          "1 s.");
    QTest::newRow("connection dropped")
        << QStringLiteral("drop") << Kind::network
        << QStringLiteral("Connexion avec 127.0.0.1 interrompue : vérifie la connexion Internet.");
}

void TestHttp::transportFailuresAreThrown() {
    QFETCH(QString, kind);
    QFETCH(Kind, expected);
    QFETCH(QString, text);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/"), [&](const FakeRequest &) {
        FakeResponse response;
        response.body = QByteArray(4096, 'x');
        response.stall = kind == QLatin1String("stall");
        response.stallAfterBytes = kind == QLatin1String("stall after bytes") ? 100 : -1;
        response.dropConnection = kind == QLatin1String("drop");
        return response;
    });

    QUrl url = server.url();
    if (kind == QLatin1String("refused"))
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()));
    else if (kind == QLatin1String("unknown host"))
        url = QUrl(QStringLiteral("http://nonexistent.invalid/"));

    const auto outcome =
        outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url, 1)); });
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transportError);
    QCOMPARE(outcome.kind, std::optional(expected));
    QCOMPARE(outcome.error, text);
    // Passing failures: the retry logic may try again.
    QVERIFY(!outcome.final);
    QVERIFY(!outcome.detail.isEmpty() || expected == Kind::timedOut);
}

void TestHttp::slowButSteadyAnswerIsNotIdle() {
    FakeServer server;
    QVERIFY(server.listen());
    const QByteArray body = patternBlock(3, 24 * 1024);
    server.route("GET", QStringLiteral("/slow"), [&](const FakeRequest &) {
        FakeResponse response;
        response.body = body;
        response.throttleBytesPerSecond = 10 * 1024; // about 2.4 s in all, never 1 s idle
        return response;
    });

    const auto outcome = outcomeOf<Http::Response>(
        [&] { return Http::data(Http::makeRequest(server.url(QStringLiteral("/slow")), 1)); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(200));
    QCOMPARE(outcome.value->body, body);
}

void TestHttp::concurrentRequests() {
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/late"), [](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(200, "text/plain", "late");
        response.delayMs = 300;
        return response;
    });
    server.route("GET", QStringLiteral("/soon"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "soon"); });

    QStringList finished;
    QByteArray lateBody;
    QByteArray soonBody;
    auto both = [&]() -> QCoro::Task<void> {
        auto one = [&]() -> QCoro::Task<void> {
            lateBody =
                (co_await Http::data(Http::makeRequest(server.url(QStringLiteral("/late"))))).body;
            finished.append(QStringLiteral("late"));
        };
        auto two = [&]() -> QCoro::Task<void> {
            soonBody =
                (co_await Http::data(Http::makeRequest(server.url(QStringLiteral("/soon"))))).body;
            finished.append(QStringLiteral("soon"));
        };
        auto first = one();
        auto second = two();
        co_await first;
        co_await second;
    };
    QCoro::waitFor(both());
    QCOMPARE(lateBody, QByteArray("late"));
    QCOMPARE(soonBody, QByteArray("soon"));
    // The quick answer was not held behind the slow one.
    QCOMPARE(finished, QStringList({QStringLiteral("soon"), QStringLiteral("late")}));
}

// A server that announces 100000 bytes, sends 5000 and then ends the connection, by a reset or
// by a plain close: the answer did not arrive, whichever way the client reads it.
void TestHttp::bodyCutShortIsATransportFailure_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reset");
    for (const char *how : {"data", "downloadToFile"}) {
        QTest::addRow("%s, reset", how) << QString::fromLatin1(how) << true;
        QTest::addRow("%s, close", how) << QString::fromLatin1(how) << false;
    }
}

void TestHttp::bodyCutShortIsATransportFailure() {
    QFETCH(QString, how);
    QFETCH(bool, reset);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, reset] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reset] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: 100000\r\n\r\n" +
                          QByteArray(5000, 'z'));
            QTimer::singleShot(200, socket, [socket, reset] {
                if (reset)
                    socket->abort();
                else
                    socket->disconnectFromHost();
            });
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/cut.bin").arg(server.serverPort()));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("cut.bin"));

    bool transport = false;
    bool succeeded = false;
    if (how == QLatin1String("data")) {
        const auto outcome =
            outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url)); });
        transport = outcome.transportError;
        succeeded = outcome.value.has_value();
    } else {
        Http::DownloadOptions options;
        options.filePath = target;
        const auto outcome =
            outcomeOf<Http::FileDownload>([&] { return Http::downloadToFile(url, options); });
        transport = outcome.transportError;
        succeeded = outcome.value.has_value();
    }
    QVERIFY(!succeeded);
    QVERIFY(transport);
    QVERIFY(!QFile::exists(target));
}

// A download's cap is the largest file accepted: exactly it is written whole and hashed, one
// byte more fails as too large and leaves no file behind.
void TestHttp::downloadCapIsTheLargestFileAccepted_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("accepted");
    for (const bool chunked : {false, true}) {
        const char *coding = chunked ? "chunked" : "Content-Length";
        QTest::addRow("exactly the cap, %s", coding) << qint64(1 << 20) << chunked << true;
        QTest::addRow("one byte over, %s", coding) << qint64((1 << 20) + 1) << chunked << false;
    }
}

void TestHttp::downloadCapIsTheLargestFileAccepted() {
    QFETCH(qint64, size);
    QFETCH(bool, chunked);
    QFETCH(bool, accepted);
    const QByteArray body = patternBlock(5, size);
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/archive.zip"), [&](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(200, "application/zip", body);
        response.chunked = chunked;
        return response;
    });
    QTemporaryDir folder;
    Http::DownloadOptions options;
    options.filePath = folder.filePath(QStringLiteral("archive.zip"));
    options.maxBytes = 1 << 20;

    const auto outcome = outcomeOf<Http::FileDownload>([&] {
        return Http::downloadToFile(server.url(QStringLiteral("/archive.zip")), options);
    });
    if (!accepted) {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.error, QStringLiteral("Fichier trop volumineux (plus de 1 Mio)"));
        QVERIFY(!QFile::exists(options.filePath));
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->size, size);
    QCOMPARE(outcome.value->sha256,
             QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QCOMPARE(QFileInfo(options.filePath).size(), size);
}

void TestHttp::answersOfTheWire_data() {
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<Http::Request>("bounds"); // the request's bounds; its address is set later
    QTest::addColumn<QByteArray>("body");      // expected body when it succeeds
    QTest::addColumn<std::optional<Kind>>("failure");
    QTest::addColumn<bool>("final");

    const QByteArray text = patternBlock(7, 70000);
    const Http::Request plain = Http::makeRequest(QUrl(), 5);
    const std::optional<Kind> ok;

    FakeResponse chunked;
    chunked.body = text;
    chunked.chunked = true;
    QTest::newRow("chunked") << chunked << plain << text << ok << false;

    FakeResponse interim;
    interim.body = "after the hints";
    interim.interim = {100, 103};
    interim.headers = {{"X-Final", "yes"}};
    QTest::newRow("interim 1xx first") << interim << plain << interim.body << ok << false;

    FakeResponse closeDelimited;
    closeDelimited.body = text;
    closeDelimited.closeDelimited = true;
    QTest::newRow("ends with the connection") << closeDelimited << plain << text << ok << false;

    FakeResponse http10;
    http10.body = text;
    http10.http10 = true;
    QTest::newRow("HTTP/1.0") << http10 << plain << text << ok << false;

    FakeResponse longer;
    longer.body = "short";
    longer.headers = {{"Content-Length", "100000"}};
    longer.closeAfter = true;
    QTest::newRow("body shorter than announced") << longer << plain << QByteArray()
                                                 << std::optional(Kind::network) << false;

    FakeResponse badChunk;
    badChunk.body = "some";
    badChunk.badChunk = "zz-not-a-size";
    QTest::newRow("malformed chunk") << badChunk << plain << QByteArray()
                                     << std::optional(Kind::malformed) << true;

    FakeResponse garbage;
    garbage.rawHead = "HELLO THERE\r\n\r\nnot http";
    garbage.closeAfter = true;
    QTest::newRow("not HTTP at all") << garbage << plain << QByteArray()
                                     << std::optional(Kind::malformed) << true;

    FakeResponse endless;
    endless.endless = true;
    Http::Request capped = plain;
    capped.maxBodyBytes = 1 << 20;
    QTest::newRow("endless body") << endless << capped << QByteArray()
                                  << std::optional(Kind::tooLarge) << true;

    FakeResponse bigHead;
    for (int i = 0; i < 200; ++i)
        bigHead.headers.append({"X-Filler-" + QByteArray::number(i), QByteArray(500, 'h')});
    QTest::newRow("headers over the cap") << bigHead << plain << QByteArray()
                                          << std::optional(Kind::tooLarge) << true;

    // One byte a second never leaves the idle bound; the low-speed bound ends it.
    FakeResponse drip;
    drip.body = QByteArray(100, 'd');
    drip.throttleBytesPerSecond = 1;
    Http::Request lowSpeed = plain;
    lowSpeed.lowSpeedWindowSeconds = 2;
    QTest::newRow("drip") << drip << lowSpeed << QByteArray() << std::optional(Kind::timedOut)
                          << false;

    // Steady at 600 B/s: never idle, yet under the 1 KiB/s bound for the whole window.
    FakeResponse trickle;
    trickle.body = QByteArray(6000, 't');
    trickle.throttleBytesPerSecond = 600;
    QTest::newRow("trickle at 600 B/s") << trickle << lowSpeed << QByteArray()
                                        << std::optional(Kind::timedOut) << false;

    // A cap is the largest body accepted: exactly it passes, one byte more does not, whether
    // the length is announced (curl refuses it before reading) or not (chunked).
    const QByteArray exact = patternBlock(11, 1 << 20);
    const QByteArray over = exact + 'x';
    for (const bool isChunked : {false, true}) {
        const QByteArray coding = isChunked ? " (chunked)" : " (Content-Length)";
        FakeResponse atCap;
        atCap.body = exact;
        atCap.chunked = isChunked;
        QTest::newRow("body of exactly the cap" + coding)
            << atCap << capped << exact << ok << false;
        FakeResponse overCap;
        overCap.body = over;
        overCap.chunked = isChunked;
        QTest::newRow("one byte over the cap" + coding)
            << overCap << capped << QByteArray() << std::optional(Kind::tooLarge) << true;
    }

    FakeResponse steady;
    steady.body = text;
    steady.throttleBytesPerSecond = 10 * 1024;
    Http::Request overall = plain;
    overall.totalTimeoutSeconds = 1;
    QTest::newRow("over the overall bound") << steady << overall << QByteArray()
                                            << std::optional(Kind::timedOut) << false;
}

void TestHttp::answersOfTheWire() {
    QFETCH(FakeResponse, answer);
    QFETCH(Http::Request, bounds);
    QFETCH(QByteArray, body);
    QFETCH(std::optional<Kind>, failure);
    QFETCH(bool, final);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/wire"), [&](const FakeRequest &) { return answer; });
    Http::Request request = bounds;
    request.url = server.url(QStringLiteral("/wire"));

    QElapsedTimer timer;
    timer.start();
    const auto outcome = outcomeOf<Http::Response>([&] { return Http::data(request); });
    // Every way it ends, it ends soon: within the bounds, not after a long idle wait.
    QVERIFY2(timer.elapsed() < 4500, qPrintable(QString::number(timer.elapsed())));
    if (!failure) {
        QVERIFY2(outcome.value, qPrintable(outcome.error));
        QCOMPARE(outcome.value->status, std::optional<int>(200));
        QCOMPARE(outcome.value->body, body);
        for (const auto &[name, value] : answer.headers)
            QCOMPARE(Http::headerOf(*outcome.value, name), std::optional(value));
        return;
    }
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transportError);
    QCOMPARE(outcome.kind, failure);
    QCOMPARE(outcome.final, final);
    QVERIFY(outcome.error.contains(QLatin1String("127.0.0.1")));
}

// A server that closes a kept connection between two requests costs nothing: the second
// request goes on a new connection at once, not through an error and a wait.
void TestHttp::keptConnectionClosedByTheServerIsReplaced() {
    FakeServer server;
    QVERIFY(server.listen());
    server.route("PUT", QStringLiteral("/first"), [](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(200, "text/plain", "one");
        response.closeAfter = true;
        return response;
    });
    server.route("PUT", QStringLiteral("/second"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "two"); });

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("body.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(patternBlock(1, 300000));
    file.close();

    const auto first = outcomeOf<Http::Response>([&] {
        return Http::data(Http::makeRequest(server.url(QStringLiteral("/first"))), "PUT", "x");
    });
    QVERIFY2(first.value, qPrintable(first.error));
    QElapsedTimer timer;
    timer.start();
    const auto second = outcomeOf<Http::Response>([&] {
        return Http::upload(Http::makeRequest(server.url(QStringLiteral("/second"))), "PUT",
                            Http::FileRange{path, 0, 300000});
    });
    QVERIFY2(second.value, qPrintable(second.error));
    QCOMPARE(second.value->body, QByteArray("two"));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    const QList<FakeRequest> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().bodySize, 300000);
    QVERIFY(requests.first().connection != requests.last().connection);
}

void TestHttp::redirectIsReturnedNotFollowed() {
    FakeServer server;
    QVERIFY(server.listen());
    FakeServer elsewhere;
    QVERIFY(elsewhere.listen());
    server.route("POST", QStringLiteral("/moved"), [&](const FakeRequest &) {
        FakeResponse response;
        response.status = 308;
        response.headers = {{"Location", elsewhere.url(QStringLiteral("/x")).toEncoded()},
                            {"Range", "bytes=0-9"}};
        return response;
    });
    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::data(Http::makeRequest(server.url(QStringLiteral("/moved"))), "POST", "b");
    });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(308));
    QCOMPARE(Http::headerOf(*outcome.value, "range"), std::optional(QByteArray("bytes=0-9")));
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestHttp::certificates_data() {
    QTest::addColumn<TestAuthority::Flaw>("flaw");
    QTest::addColumn<bool>("trusted"); // the authority is in VANTROVE_CA_FILE
    QTest::addColumn<QString>("reason");

    using Flaw = TestAuthority::Flaw;
    QTest::newRow("valid, authority trusted") << Flaw::none << true << QString();
    QTest::newRow("valid, authority unknown")
        << Flaw::none << false << QStringLiteral("autorité de certification inconnue");
    QTest::newRow("expired") << Flaw::expired << true << QStringLiteral("certificat expiré");
    QTest::newRow("self-signed") << Flaw::selfSigned << true
                                 << QStringLiteral("certificat auto-signé");
    QTest::newRow("wrong name") << Flaw::wrongName << true
                                << QStringLiteral("il est établi pour un autre nom que 127.0.0.1");
}

// Nothing goes to a server whose certificate is refused; the refusal names the host and the
// reason, and it is final: trying again would meet the same certificate.
void TestHttp::certificates() {
    QFETCH(TestAuthority::Flaw, flaw);
    QFETCH(bool, trusted);
    QFETCH(QString, reason);

    TestAuthority authority;
    QVERIFY(authority.isValid());
    const TestAuthority::Issued issued = authority.issue(flaw);
    QVERIFY(!issued.certificatePath.isEmpty());
    FakeServer server;
    server.useTls(issued.certificatePath, issued.keyPath);
    QVERIFY(server.listen());
    server.route("POST", QStringLiteral("/token"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "ok"); });
    const ScopedEnv caFile("VANTROVE_CA_FILE",
                           trusted ? authority.certificatePath().toLocal8Bit() : QByteArray());

    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::data(Http::makeRequest(server.url(QStringLiteral("/token"))), "POST",
                          "secret=1");
    });
    if (reason.isEmpty()) {
        QVERIFY2(outcome.value, qPrintable(outcome.error));
        QCOMPARE(outcome.value->body, QByteArray("ok"));
        QCOMPARE(server.requests().size(), 1);
        return;
    }
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.kind, std::optional(Kind::certificate));
    QVERIFY(outcome.final);
    const QString refused =
        QStringLiteral("Certificat de 127.0.0.1 refusé (%1) : rien n'a été envoyé.").arg(reason);
    // An authority not known is the one case the user can mend here: the text says how.
    if (reason == QStringLiteral("autorité de certification inconnue"))
        QCOMPARE(outcome.error,
                 refused + QStringLiteral(" Si ton réseau passe par un proxy qui inspecte TLS, "
                                          "ajoute son autorité au système (son fichier .crt dans "
                                          "/usr/local/share/ca-certificates, puis sudo "
                                          "update-ca-certificates) ou nomme son fichier PEM dans "
                                          "VANTROVE_CA_FILE."));
    else
        QCOMPARE(outcome.error, refused);
    QVERIFY(!outcome.detail.isEmpty());
    QVERIFY(server.requests().isEmpty());
}

void TestHttp::connectProxy_data() {
    QTest::addColumn<bool>("required"); // the proxy asks for credentials
    QTest::addColumn<bool>("given");    // https_proxy carries them
    QTest::newRow("open proxy") << false << false;
    QTest::newRow("credentials asked and given") << true << true;
    QTest::newRow("credentials asked, none given") << true << false;
}

// With only https_proxy set, an HTTPS request goes through the proxy's tunnel, certificate
// checked end to end; a proxy that wants credentials it did not get is said so, at once.
void TestHttp::connectProxy() {
    QFETCH(bool, required);
    QFETCH(bool, given);

    TestAuthority authority;
    const TestAuthority::Issued issued = authority.issue();
    FakeServer server;
    server.useTls(issued.certificatePath, issued.keyPath);
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/v1/userinfo"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "me"); });
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    if (required)
        proxy.requireCredentials("dev", "s3cret:pw");
    const QUrl proxyUrl = given ? proxy.url("dev", "s3cret:pw") : proxy.url();
    const ScopedEnv caFile("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());
    const ScopedEnv httpsProxy("https_proxy", proxyUrl.toEncoded());

    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::data(Http::makeRequest(server.url(QStringLiteral("/v1/userinfo"))));
    });
    const QByteArray target = "127.0.0.1:" + QByteArray::number(server.port());
    QCOMPARE(proxy.requested(), QList<QByteArray>{target});
    if (required && !given) {
        QVERIFY(!outcome.value);
        QCOMPARE(outcome.kind, std::optional(Kind::proxyAuth));
        QVERIFY(outcome.final);
        QVERIFY(server.requests().isEmpty());
        return;
    }
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->body, QByteArray("me"));
    QCOMPARE(proxy.tunnels(), 1);
    QCOMPARE(server.requests().size(), 1);
}

// A plain http:// address goes through http_proxy as curl sends it there: the whole address on
// the request line, which the proxy forwards.
void TestHttp::plainRequestGoesThroughHttpProxy() {
    const NoProxy noProxy;
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/latest.json"), [](const FakeRequest &) {
        return FakeResponse::text(200, "application/json", "{}");
    });
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    const ScopedEnv httpProxy("http_proxy", proxy.url().toEncoded());

    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::data(Http::makeRequest(server.url(QStringLiteral("/latest.json?v=1"))));
    });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->body, QByteArray("{}"));
    QCOMPARE(proxy.requested(),
             QList<QByteArray>{server.url(QStringLiteral("/latest.json?v=1")).toEncoded()});
    QCOMPARE(proxy.forwarded(), 1);
    QCOMPARE(proxy.tunnels(), 0);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().target, QByteArray("/latest.json?v=1"));
}

// HTTP/2 where the server offers it: nghttpd speaks nothing else (an HTTP/1.1 client gets an
// empty answer), so a whole answer from it was an HTTP/2 one.
void TestHttp::http2WhenTheServerOffersIt() {
    const QString nghttpd = QStandardPaths::findExecutable(QStringLiteral("nghttpd"),
                                                           {QStringLiteral("/usr/sbin"),
                                                            QStringLiteral("/usr/bin")});
    if (nghttpd.isEmpty())
        QSKIP("nghttpd (nghttp2-server) is not installed");
    const NoProxy noProxy;
    TestAuthority authority;
    const TestAuthority::Issued issued = authority.issue();
    QTemporaryDir root;
    QFile page(root.filePath(QStringLiteral("hello.txt")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("over h2\n");
    page.close();
    const quint16 port = freePort();
    QProcess server;
    server.start(nghttpd, {QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-d"),
                           root.path(), QString::number(port), issued.keyPath,
                           issued.certificatePath});
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    QVERIFY(server.waitForStarted(5000));
    QVERIFY(QTest::qWaitFor(
        [port] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(100);
        },
        5000));
    const ScopedEnv caFile("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());

    const QUrl url(QStringLiteral("https://127.0.0.1:%1/hello.txt").arg(port));
    const auto outcome = outcomeOf<Http::Response>(
        [&] { return Http::data(Http::makeRequest(url)); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(200));
    QCOMPARE(outcome.value->body, QByteArray("over h2\n"));
}

// Google's hosts answer over HTTP/2: through nghttpx (TLS, ALPN h2) in front of the fake, each
// kind of request the program makes goes over h2 and ends with its answer, again and again in
// one process (kept connections, and fresh ones for requests that must not be repeated), with
// pauses between them as a person leaves them.
void TestHttp::everyKindOfRequestOverHttp2_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("repeatable");
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("GET") << QByteArray("GET") << QByteArray() << true << false;
    QTest::newRow("POST, empty body, fresh connection")
        << QByteArray("POST") << QByteArray() << false << false;
    QTest::newRow("POST, form body") << QByteArray("POST") << QByteArray("grant_type=x&a=b") << true
                                     << false;
    QTest::newRow("PUT, JSON body, fresh connection")
        << QByteArray("PUT") << QByteArray(R"({"track":"internal"})") << false << false;
    QTest::newRow("PUT from a file, fresh connection")
        << QByteArray("PUT") << patternBlock(7, 3 << 20) << false << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray() << true << false;
}

void TestHttp::everyKindOfRequestOverHttp2() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(bool, repeatable);
    QFETCH(bool, fromFile);
    if (!Http2Front::available())
        QSKIP("nghttpx is missing (Debian package nghttp2-proxy)");
    TestAuthority authority;
    const TestAuthority::Issued issued = authority.issue();
    FakeServer server;
    QVERIFY(server.listen());
    server.setBodyLimit(0);
    server.route("*", QStringLiteral("/thing"), [](const FakeRequest &request) {
        return FakeResponse::text(200, "text/plain", request.method + ' ' + request.bodySha256);
    });
    Http2Front front;
    QVERIFY2(front.start(server.port(), issued.certificatePath, issued.keyPath),
             qPrintable(front.error()));
    const ScopedEnv caFile("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("body"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    const QByteArray expected =
        method + ' ' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();

    constexpr int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        Http::Request request = Http::makeRequest(QUrl(front.url().toString() + "/thing"), 10);
        request.repeatable = repeatable;
        const auto outcome = outcomeOf<Http::Response>([&] {
            if (fromFile)
                return Http::upload(request, method, Http::FileRange{path, 0, body.size()});
            return Http::data(request, method, body);
        });
        QVERIFY2(outcome.value, qPrintable(QStringLiteral("round %1: %2").arg(i).arg(outcome.error)));
        QCOMPARE(outcome.value->status, std::optional<int>(200));
        QCOMPARE(outcome.value->body, expected);
        QTest::qWait(i % 4 * 150);
    }
    const QList<Http2Front::Logged> log = front.log();
    QCOMPARE(log.size(), rounds);
    for (const Http2Front::Logged &entry : log) {
        QCOMPARE(entry.protocol, QByteArray("h2"));
        QCOMPARE(entry.method, method);
    }
}

// An HTTP/2 connection carries many requests at once, and curl keeps it when one of its streams
// is given up. A connection whose path went silent must not be handed to the next request: it
// would wait there in turn until its own bound, and the next after it too. The request that
// timed out takes its connection with it, and the next one opens a fresh one.
void TestHttp::stalledHttp2ConnectionIsNotReused() {
    if (!Http2Front::available())
        QSKIP("nghttpx is missing (Debian package nghttp2-proxy)");
    TestAuthority authority;
    const TestAuthority::Issued issued = authority.issue();
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/thing"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "here"); });
    Http2Front front;
    QVERIFY2(front.start(server.port(), issued.certificatePath, issued.keyPath),
             qPrintable(front.error()));
    StallingRelay relay(front.port());
    QVERIFY(relay.listen());
    const ScopedEnv caFile("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/thing").arg(relay.port()));

    const auto first = outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url)); });
    QVERIFY2(first.value, qPrintable(first.error));
    QCOMPARE(first.value->body, QByteArray("here"));
    QCOMPARE(relay.connections(), 1);

    relay.stall();
    const auto lost = outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url, 1)); });
    QVERIFY(!lost.value);
    QCOMPARE(lost.kind, std::optional(Kind::timedOut));

    const auto next = outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url, 5)); });
    QVERIFY2(next.value, qPrintable(next.error));
    QCOMPARE(next.value->body, QByteArray("here"));
    QCOMPARE(relay.connections(), 2);
    const QList<Http2Front::Logged> log = front.log();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().protocol, QByteArray("h2"));
}

void TestHttp::uploadStreamsTheFileAndReportsWhatWasWritten_data() {
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestHttp::uploadStreamsTheFileAndReportsWhatWasWritten() {
    QFETCH(bool, tls);
    TestAuthority authority;
    FakeServer server;
    if (tls) {
        const TestAuthority::Issued issued = authority.issue();
        server.useTls(issued.certificatePath, issued.keyPath);
    }
    QVERIFY(server.listen());
    server.setBodyLimit(0);
    server.route("PUT", QStringLiteral("/session"),
                 [](const FakeRequest &) { return FakeResponse::text(201, "text/plain", "kept"); });
    const ScopedEnv caFile("VANTROVE_CA_FILE", authority.certificatePath().toLocal8Bit());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bundle.aab"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 offset = 12345;
    const qint64 blocks = 24;
    for (qint64 i = 0; i < blocks; ++i) {
        const QByteArray block = patternBlock(i, 1 << 20);
        file.write(block);
        if (i == 0)
            hash.addData(QByteArrayView(block).sliced(offset));
        else if (i < blocks - 1)
            hash.addData(block);
    }
    file.close();
    const qint64 length = (blocks - 1) * (qint64(1) << 20) - offset;

    QList<qint64> sent;
    Http::Request request = Http::makeRequest(server.url(QStringLiteral("/session")));
    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::upload(request, "PUT", Http::FileRange{path, offset, length},
                            [&sent](qint64 bytes) { sent.append(bytes); });
    });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(201));
    const FakeRequest received = server.requests().value(0);
    QCOMPARE(received.bodySize, length);
    QCOMPARE(received.bodySha256, hash.result().toHex());
    QCOMPARE(received.header("content-length"), QByteArray::number(length));
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last(), length);
    for (qsizetype i = 1; i < sent.size(); ++i)
        QVERIFY(sent[i] >= sent[i - 1] && sent[i] <= length);
}

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
