#include "fakeserver.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTest>

// The fake server underpins every network test, so its reading of HTTP/1.1 is checked here
// over a raw socket, byte by byte as a client other than Qt's could send it.
class TestFakeServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chunkedBodyContinueAndPipelining();
    void malformedRequestsAreRefused_data();
    void malformedRequestsAreRefused();
    void bodyBeyondTheLimitIsCountedAndHashed();
};

namespace {

struct RawClient {
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit RawClient(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
};

} // namespace

void TestFakeServer::chunkedBodyContinueAndPipelining() {
    FakeServer server;
    QVERIFY(server.listen());
    server.route("POST", QStringLiteral("/a b"), [](const FakeRequest &request) {
        return FakeResponse::text(201, "text/plain", "got " + request.body);
    });
    server.route("*", QStringLiteral("/b"), [](const FakeRequest &request) {
        return FakeResponse::text(200, "text/plain", request.query.queryItemValue("q").toUtf8());
    });

    RawClient client(server.port());
    client.socket.write(
        "POST /a%20b HTTP/1.1\r\nHost: x\r\nX-Mixed-Case: One\r\nx-mixed-case: Two\r\n"
        "Expect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n");
    QTRY_COMPARE(client.received, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    client.received.clear();

    // Pieces cut across chunk boundaries, followed at once by a second request.
    const QList<QByteArray> pieces{"5;ext=1\r\nhel", "lo\r", "\n6\r\n world\r\n0\r\n",
                                   "X-Trailer: y\r\n\r\nGET /b?q=se", "cond HTTP/1.1\r\n\r\n"};
    for (const QByteArray &piece : pieces) {
        client.socket.write(piece);
        QTest::qWait(20);
    }

    const QByteArray first = "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\n"
                             "Content-Length: 15\r\nConnection: keep-alive\r\n\r\ngot hello world";
    const QByteArray second = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 6\r\nConnection: keep-alive\r\n\r\nsecond";
    QTRY_COMPARE(client.received, first + second);
    QVERIFY(!client.closed);

    const QList<FakeRequest> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].target, QByteArray("/a%20b"));
    QCOMPARE(requests[0].path, QStringLiteral("/a b"));
    QCOMPARE(requests[0].header("X-MIXED-CASE"), QByteArray("One, Two"));
    QCOMPARE(requests[0].body, QByteArray("hello world"));
    QCOMPARE(requests[0].bodySize, 11);
    QCOMPARE(requests[0].bodySha256,
             QCryptographicHash::hash("hello world", QCryptographicHash::Sha256).toHex());
    QCOMPARE(requests[1].method, QByteArray("GET"));
    QCOMPARE(requests[1].path, QStringLiteral("/b"));
    QCOMPARE(requests[1].bodySize, 0);
}

void TestFakeServer::malformedRequestsAreRefused_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("no version") << QByteArray("GET /\r\n\r\n");
    QTest::newRow("target not a path") << QByteArray("GET x HTTP/1.1\r\n\r\n");
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nNoColon\r\n\r\n");
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n");
    QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n");
    QTest::newRow("bad chunk size")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    QTest::newRow("chunk overruns its size")
        << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n");
    QTest::newRow("endless head") << QByteArray("GET / HTTP/1.1\r\nA: ") + QByteArray(70000, 'a');
}

void TestFakeServer::malformedRequestsAreRefused() {
    QFETCH(QByteArray, request);
    FakeServer server;
    QVERIFY(server.listen());

    RawClient client(server.port());
    client.socket.write(request);
    QTRY_VERIFY(client.closed);
    QVERIFY(client.received.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    QVERIFY(server.requests().isEmpty());
}

void TestFakeServer::bodyBeyondTheLimitIsCountedAndHashed() {
    FakeServer server;
    server.setBodyLimit(4);
    QVERIFY(server.listen());

    RawClient client(server.port());
    client.socket.write(
        "PUT /x HTTP/1.1\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789");
    QTRY_VERIFY(client.closed);
    QVERIFY(client.received.startsWith("HTTP/1.1 404 Not Found\r\n"));
    QVERIFY(client.received.contains("\r\nConnection: close\r\n"));

    QCOMPARE(server.requests().size(), 1);
    const FakeRequest request = server.requests().first();
    QCOMPARE(request.body, QByteArray("0123"));
    QCOMPARE(request.bodySize, 10);
    QCOMPARE(request.bodySha256,
             QCryptographicHash::hash("0123456789", QCryptographicHash::Sha256).toHex());
}

QTEST_GUILESS_MAIN(TestFakeServer)
#include "tst_fakeserver.moc"
