#include "fakeserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype maxHeadSize = 64 * 1024;
constexpr qint64 sendChunk = 64 * 1024;
// How much of an answer may wait in the socket before more is read from its source; keeps a
// large answer body from being queued whole in memory.
constexpr qint64 sendWindow = 256 * 1024;
constexpr int throttleTickMs = 50;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool isToken(const QByteArray &text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    }
    return true;
}

bool headerListHas(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray FakeRequest::header(const QByteArray &name) const {
    return headers.value(name.toLower());
}

FakeResponse FakeResponse::json(int status, const QJsonObject &object) {
    return json(status, QJsonDocument(object));
}

FakeResponse FakeResponse::json(int status, const QJsonDocument &document) {
    return text(status, "application/json; charset=UTF-8", document.toJson(QJsonDocument::Compact));
}

FakeResponse FakeResponse::text(int status, const QByteArray &contentType, const QByteArray &body) {
    FakeResponse response;
    response.status = status;
    response.headers.append({"Content-Type", contentType});
    response.body = body;
    return response;
}

struct FakeServer::Connection {
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Responding, Stalled };

    QTcpSocket *socket = nullptr;
    int serial = 0;
    QByteArray input;
    State state = State::Head;
    bool closeAfterResponse = false;

    FakeRequest request;
    qint64 remaining = 0;
    QCryptographicHash hash{QCryptographicHash::Sha256};

    FakeResponse response;
    bool headOnly = false;
    std::unique_ptr<QFile> bodyFile;
    qint64 bodyTotal = 0;
    qint64 bodySent = 0;
    QTimer *throttle = nullptr;
};

FakeServer::FakeServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    m_fallback = [](const FakeRequest &) {
        return FakeResponse::text(404, "text/plain; charset=UTF-8", "Not found\n");
    };
    connect(m_server, &QTcpServer::newConnection, this, &FakeServer::accept);
}

FakeServer::~FakeServer() {
    close();
}

void FakeServer::useTls(const QString &certificatePath, const QString &keyPath) {
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto *server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    // A client that refuses the certificate ends the handshake: that connection never becomes
    // a pending one, and nothing of it is recorded.
    server->setHandshakeTimeout(5000);
    delete m_server;
    m_server = server;
    m_tls = true;
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeServer::accept);
    connect(m_server, &QTcpServer::newConnection, this, &FakeServer::accept);
}

bool FakeServer::listen(quint16 port) {
    return m_server->listen(QHostAddress::LocalHost, port);
}

void FakeServer::close() {
    m_server->close();
    // Sockets are detached from every handler before they go, so that nothing runs against a
    // connection that is being forgotten.
    std::vector<QTcpSocket *> sockets;
    for (const auto &[socket, connection] : m_connections)
        sockets.push_back(socket);
    for (QTcpSocket *socket : sockets) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    m_connections.clear();
}

quint16 FakeServer::port() const {
    return m_server->serverPort();
}

QUrl FakeServer::url(const QString &pathAndQuery) const {
    if (m_publicOrigin.isValid())
        return QUrl(m_publicOrigin.toString(QUrl::RemovePath) + pathAndQuery);
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(pathAndQuery));
}

void FakeServer::setPublicOrigin(const QUrl &origin) {
    m_publicOrigin = origin;
}

void FakeServer::route(const QByteArray &method, const QString &path, Handler handler) {
    m_routes.append({method, path, std::move(handler)});
}

void FakeServer::setFallback(Handler handler) {
    m_fallback = std::move(handler);
}

void FakeServer::setBodyLimit(qint64 bytes) {
    m_bodyLimit = bytes;
}

qint64 FakeServer::bodyLimit() const {
    return m_bodyLimit;
}

QList<FakeRequest> FakeServer::requests() const {
    return m_requests;
}

void FakeServer::clearRequests() {
    m_requests.clear();
}

int FakeServer::connectionCount() const {
    return int(m_connections.size());
}

void FakeServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->serial = ++m_accepted;
        Connection *raw = connection.get();
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, socket, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, raw] {
            if (raw->state == Connection::State::Responding && !raw->throttle)
                pump(raw);
        });
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] { forget(socket); });
        // The connection's state lives as long as its socket, so that a late timer or signal of
        // the socket never reaches freed state.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(raw);
    }
}

void FakeServer::forget(QTcpSocket *socket) {
    const auto it = m_connections.find(socket);
    if (it != m_connections.end()) {
        it->second->state = Connection::State::Stalled;
        if (it->second->throttle)
            it->second->throttle->stop();
    }
    socket->deleteLater();
}

void FakeServer::readFrom(Connection *connection) {
    connection->input.append(connection->socket->readAll());
    process(connection);
}

void FakeServer::process(Connection *connection) {
    using State = Connection::State;
    for (;;) {
        QByteArray &input = connection->input;
        switch (connection->state) {
        case State::Head: {
            // Empty lines between requests are allowed and skipped.
            while (input.startsWith("\r\n"))
                input.remove(0, 2);
            const qsizetype end = input.indexOf("\r\n\r\n");
            if (end < 0) {
                if (input.size() > maxHeadSize)
                    badRequest(connection);
                return;
            }
            if (end + 4 > maxHeadSize) {
                badRequest(connection);
                return;
            }
            if (!parseHead(connection)) {
                badRequest(connection);
                return;
            }
            break;
        }
        case State::Body: {
            const qint64 take = qMin<qint64>(connection->remaining, input.size());
            if (take == 0 && connection->remaining > 0)
                return;
            consumeBody(connection, input.left(take));
            input.remove(0, take);
            connection->remaining -= take;
            if (connection->remaining > 0)
                return;
            finishRequest(connection);
            break;
        }
        case State::ChunkSize: {
            const qsizetype end = input.indexOf("\r\n");
            if (end < 0) {
                if (input.size() > 1024)
                    badRequest(connection);
                return;
            }
            QByteArray sizeText = input.left(end);
            input.remove(0, end + 2);
            const qsizetype extension = sizeText.indexOf(';');
            if (extension >= 0)
                sizeText.truncate(extension);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                badRequest(connection);
                return;
            }
            connection->remaining = size;
            connection->state = size == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qint64 take = qMin<qint64>(connection->remaining, input.size());
            if (take == 0)
                return;
            consumeBody(connection, input.left(take));
            input.remove(0, take);
            connection->remaining -= take;
            if (connection->remaining == 0)
                connection->state = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            if (input.size() < 2)
                return;
            if (!input.startsWith("\r\n")) {
                badRequest(connection);
                return;
            }
            input.remove(0, 2);
            connection->state = State::ChunkSize;
            break;
        case State::Trailer: {
            const qsizetype end = input.indexOf("\r\n");
            if (end < 0) {
                if (input.size() > maxHeadSize)
                    badRequest(connection);
                return;
            }
            input.remove(0, end + 2);
            if (end == 0)
                finishRequest(connection);
            break;
        }
        case State::Responding:
        case State::Stalled:
            // Whatever else arrives waits for the answer in progress.
            return;
        }
    }
}

bool FakeServer::parseHead(Connection *connection) {
    QByteArray &input = connection->input;
    const qsizetype end = input.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = input.left(end).split('\n');
    input.remove(0, end + 4);

    FakeRequest request;
    const QByteArray requestLine = lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1."))
        return false;
    request.method = parts[0];
    request.target = parts[1];
    const qsizetype question = request.target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(
        request.target.left(question < 0 ? request.target.size() : question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(request.target.mid(question + 1)));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(' ') || line.startsWith('\t'))
            return false; // folded lines are obsolete and refused
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = line.left(colon).toLower();
        if (!isToken(name))
            return false;
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (request.headers.contains(name))
            request.headers[name] += ", " + value;
        else
            request.headers.insert(name, value);
    }

    const QByteArray connectionField = request.header("connection").toLower();
    connection->closeAfterResponse = parts[2] == "HTTP/1.0"
                                         ? !connectionField.contains("keep-alive")
                                         : connectionField.contains("close");

    connection->request = request;
    connection->hash.reset();

    using State = Connection::State;
    bool hasBody = false;
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
        connection->state = State::ChunkSize;
        hasBody = true;
    } else if (request.headers.contains("content-length")) {
        bool ok = false;
        const qint64 length = request.header("content-length").toLongLong(&ok);
        if (!ok || length < 0)
            return false;
        connection->remaining = length;
        connection->state = State::Body;
        hasBody = length > 0;
    } else {
        connection->remaining = 0;
        connection->state = State::Body;
    }
    if (hasBody && request.header("expect").toLower() == "100-continue")
        connection->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

void FakeServer::consumeBody(Connection *connection, const QByteArray &bytes) {
    FakeRequest &request = connection->request;
    connection->hash.addData(bytes);
    request.bodySize += bytes.size();
    const qint64 room = m_bodyLimit - request.body.size();
    if (room > 0)
        request.body.append(bytes.left(room));
}

void FakeServer::finishRequest(Connection *connection) {
    connection->request.bodySha256 = connection->hash.result().toHex();
    connection->request.connection = connection->serial;
    connection->state = Connection::State::Responding;
    const FakeRequest request = connection->request;
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    // The signal's receivers may have closed the server.
    if (!m_connections.contains(connection->socket))
        return;
    FakeResponse response = answer(request);
    if (!m_connections.contains(connection->socket))
        return;
    startResponse(connection, std::move(response));
}

FakeResponse FakeServer::answer(const FakeRequest &request) const {
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if ((it->method == "*" || it->method == request.method) && it->path == request.path)
            return it->handler(request);
    }
    return m_fallback(request);
}

void FakeServer::startResponse(Connection *connection, FakeResponse response) {
    connection->response = std::move(response);
    connection->headOnly = connection->request.method == "HEAD";
    connection->bodySent = 0;
    connection->bodyFile.reset();
    const FakeResponse &r = connection->response;

    if (r.dropConnection) {
        connection->state = Connection::State::Stalled;
        connection->socket->disconnectFromHost();
        return;
    }
    if (r.stall) {
        connection->state = Connection::State::Stalled;
        return;
    }

    if (!r.bodyFile.isEmpty()) {
        auto file = std::make_unique<QFile>(r.bodyFile);
        if (!file->open(QIODevice::ReadOnly)) {
            startResponse(connection, FakeResponse::text(500, "text/plain",
                                                         "unreadable body file: " +
                                                             file->errorString().toUtf8()));
            return;
        }
        connection->bodyTotal = file->size();
        connection->bodyFile = std::move(file);
    } else {
        connection->bodyTotal = r.body.size();
    }

    if (r.endless)
        connection->bodyTotal = std::numeric_limits<qint64>::max();

    auto begin = [this, connection] {
        sendHead(connection);
        if (connection->response.throttleBytesPerSecond > 0 && !connection->headOnly) {
            connection->throttle = new QTimer(connection->socket);
            // Below one byte a tick, the ticks space out: one byte each.
            connection->throttle->setInterval(
                qMax(throttleTickMs, 1000 / connection->response.throttleBytesPerSecond));
            connect(connection->throttle, &QTimer::timeout, connection->socket,
                    [this, connection] { pump(connection); });
            connection->throttle->start();
        } else {
            pump(connection);
        }
    };
    if (r.delayMs > 0)
        QTimer::singleShot(r.delayMs, connection->socket, begin);
    else
        begin();
}

void FakeServer::sendHead(Connection *connection) {
    const FakeResponse &r = connection->response;
    QByteArray head;
    for (const int status : r.interim)
        head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n\r\n";
    const bool delimitedByClose = r.http10 || r.closeDelimited || r.endless;
    if (delimitedByClose)
        connection->closeAfterResponse = true;
    if (!r.rawHead.isEmpty()) {
        connection->socket->write(head + r.rawHead);
        return;
    }
    head += (r.http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(r.status) + ' ' +
            (r.reason.isEmpty() ? reasonPhrase(r.status) : r.reason) + "\r\n";
    for (const auto &[name, value] : r.headers) {
        // An empty Content-Length given here stands for none at all.
        if (value.isEmpty() && name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        head += name + ": " + value + "\r\n";
    }
    const bool chunked = r.chunked || !r.badChunk.isEmpty();
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!headerListHas(r.headers, "Content-Length") && !delimitedByClose)
        head += "Content-Length: " + QByteArray::number(connection->bodyTotal) + "\r\n";
    if (!headerListHas(r.headers, "Connection") && !r.http10)
        head +=
            connection->closeAfterResponse ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    connection->socket->write(head);
}

void FakeServer::writeChunk(Connection *connection, const QByteArray &bytes) {
    const FakeResponse &r = connection->response;
    if (r.chunked || !r.badChunk.isEmpty())
        connection->socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else
        connection->socket->write(bytes);
}

void FakeServer::pump(Connection *connection) {
    const FakeResponse &r = connection->response;
    const qint64 total = connection->headOnly ? 0 : connection->bodyTotal;
    const qint64 limit = r.stallAfterBytes >= 0 ? qMin<qint64>(total, r.stallAfterBytes) : total;

    qint64 budget = r.throttleBytesPerSecond > 0
                        ? qMax<qint64>(1, qint64(r.throttleBytesPerSecond) * throttleTickMs / 1000)
                        : std::numeric_limits<qint64>::max();
    while (connection->bodySent < limit && budget > 0 &&
           connection->socket->bytesToWrite() < sendWindow) {
        const qint64 size = std::min({sendChunk, limit - connection->bodySent, budget});
        QByteArray chunk;
        if (r.endless)
            chunk = QByteArray(size, 'x');
        else if (connection->bodyFile)
            chunk = connection->bodyFile->read(size);
        else
            chunk = r.body.mid(connection->bodySent, size);
        if (chunk.isEmpty())
            break; // the file shrank: the answer stays short and the client notices
        writeChunk(connection, chunk);
        connection->bodySent += chunk.size();
        budget -= chunk.size();
    }
    if (connection->bodySent < limit)
        return;
    if (limit < total) {
        connection->state = Connection::State::Stalled;
        if (connection->throttle)
            connection->throttle->stop();
        return;
    }
    finishResponse(connection);
}

void FakeServer::finishResponse(Connection *connection) {
    if (connection->throttle) {
        connection->throttle->stop();
        connection->throttle->deleteLater();
        connection->throttle = nullptr;
    }
    connection->bodyFile.reset();
    const FakeResponse &r = connection->response;
    if (!r.badChunk.isEmpty())
        connection->socket->write(r.badChunk + "\r\n");
    else if (r.chunked && !connection->headOnly)
        connection->socket->write("0\r\n\r\n");
    if (connection->closeAfterResponse || r.closeAfter) {
        connection->state = Connection::State::Stalled;
        connection->socket->disconnectFromHost();
        return;
    }
    connection->state = Connection::State::Head;
    connection->request = {};
    // Requests that arrived while answering are read once this call has unwound.
    QTimer::singleShot(0, connection->socket, [this, connection] { process(connection); });
}

void FakeServer::badRequest(Connection *connection) {
    connection->state = Connection::State::Stalled;
    connection->socket->write(
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    connection->socket->disconnectFromHost();
}
