#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

// One HTTP/1.1 request as the fake server received it.
struct FakeRequest {
    QByteArray method;
    QByteArray target;                    // as sent on the request line, e.g. "/a/b?x=1"
    QString path;                         // percent-decoded path of the target
    QUrlQuery query;                      // query of the target
    QMap<QByteArray, QByteArray> headers; // lower-case names; repeated fields joined by ", "
    QByteArray body;                      // kept whole up to FakeServer::bodyLimit()
    qint64 bodySize = 0;                  // every body byte received, kept or not
    QByteArray bodySha256;                // hex, computed over the whole body as it streamed in
    int connection = 0;                   // which connection it came on: 1 for the first accepted

    // The value of a header field, its name in any case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

// What the fake server answers. The defaults give "200 OK" with an empty body.
struct FakeResponse {
    int status = 200;
    QByteArray reason;                            // empty: the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is added unless given here
    QByteArray body;
    QString bodyFile;               // if set, this file is streamed as the body
    int delayMs = 0;                // wait this long before answering
    bool stall = false;             // never answer, keep the connection open
    int stallAfterBytes = -1;       // send the head and this many body bytes, then stall
    int throttleBytesPerSecond = 0; // send the body slowly but steadily
    bool dropConnection = false;    // close the connection without answering
    // Answers of the wire as it is met, not only as it should be:
    QList<int> interim;          // 1xx answers sent first, e.g. {100, 103}
    bool chunked = false;        // the body in chunked transfer coding
    QByteArray badChunk;         // chunked, and this line instead of the body's end
    bool http10 = false;         // an HTTP/1.0 answer: no length, ends when the connection does
    bool closeDelimited = false; // no length: the body ends when the connection closes
    bool endless = false;        // a close-delimited body that never ends
    bool closeAfter = false;     // closes the kept connection after answering, without a word
    QByteArray rawHead;          // sent as the whole head instead of a status line and headers

    static FakeResponse json(int status, const QJsonObject &object);
    static FakeResponse json(int status, const QJsonDocument &document);
    static FakeResponse text(int status, const QByteArray &contentType, const QByteArray &body);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests, driven by the event loop of the thread that
// owns it (the interface thread, like the program's HTTP client: everything is asynchronous, so
// client and server share one thread).
//
// It reads request bodies by Content-Length or chunked transfer coding, answers
// "Expect: 100-continue", keeps connections alive for several requests, and hashes bodies as
// they stream so that a body of any size passes through without being held in memory beyond
// bodyLimit(). Answers are chosen by routes (method and exact path; the query is not matched),
// or by the fallback, which answers 404 unless replaced. Every request is recorded.
class FakeServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    // Speak TLS with this certificate and key (PEM files), from the next listen() on.
    void useTls(const QString &certificatePath, const QString &keyPath);
    // Listens on 127.0.0.1 at the port (0: any free one).
    bool listen(quint16 port = 0);
    void close();
    [[nodiscard]] quint16 port() const;
    // http://127.0.0.1:<port><pathAndQuery> (https:// with TLS), or under the public origin.
    [[nodiscard]] QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;
    // Where clients reach the server when a proxy stands in front of it ("https://host:port"):
    // every address it gives (url(), a Location) is then under this origin.
    void setPublicOrigin(const QUrl &origin);

    // Method "*" matches any method. A later route for the same method and path replaces the
    // earlier one.
    void route(const QByteArray &method, const QString &path, Handler handler);
    void setFallback(Handler handler);

    // How many body bytes each recorded request keeps (default 16 MiB); the rest is only
    // counted and hashed.
    void setBodyLimit(qint64 bytes);
    [[nodiscard]] qint64 bodyLimit() const;

    [[nodiscard]] QList<FakeRequest> requests() const;
    void clearRequests();

    // Connections currently open.
    [[nodiscard]] int connectionCount() const;

Q_SIGNALS:
    void requestReceived(const FakeRequest &request);

private:
    struct Connection;
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };

    void accept();
    void readFrom(Connection *connection);
    void process(Connection *connection);
    bool parseHead(Connection *connection);
    void consumeBody(Connection *connection, const QByteArray &bytes);
    void finishRequest(Connection *connection);
    void startResponse(Connection *connection, FakeResponse response);
    void sendHead(Connection *connection);
    void pump(Connection *connection);
    void finishResponse(Connection *connection);
    void badRequest(Connection *connection);
    void forget(QTcpSocket *socket);
    void writeChunk(Connection *connection, const QByteArray &bytes);
    [[nodiscard]] FakeResponse answer(const FakeRequest &request) const;

    std::unordered_map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    QList<Route> m_routes;
    Handler m_fallback;
    qint64 m_bodyLimit = 16 * 1024 * 1024;
    int m_accepted = 0;
    QList<FakeRequest> m_requests;
    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QUrl m_publicOrigin;
};
