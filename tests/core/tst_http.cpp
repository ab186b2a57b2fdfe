#include "fakeserver.h"
#include "http.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkReply>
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

    QNetworkRequest request =
        Http::makeRequest(server.url(QStringLiteral("/edit?x=1&y=a%20b")), 120);
    QCOMPARE(request.transferTimeout(), 120000);
    request.setRawHeader("Authorization", "Bearer t0k3n");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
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
}

void TestHttp::transportFailuresAreThrown_data() {
    QTest::addColumn<QString>("kind");

    QTest::newRow("refused connection") << QStringLiteral("refused");
    QTest::newRow("unknown host") << QStringLiteral("unknown host");
    QTest::newRow("idle before any answer") << QStringLiteral("stall");
    QTest::newRow("idle in the middle of the body") << QStringLiteral("stall after bytes");
    QTest::newRow("connection dropped") << QStringLiteral("drop");
}

void TestHttp::transportFailuresAreThrown() {
    QFETCH(QString, kind);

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
    QVERIFY(!outcome.error.trimmed().isEmpty());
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

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
