#include "loopbackauthreceiver.h"

#include "loopbackpeer.h"
#include "uitranslation.h"
#include "utf8.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace {

// One HTML page as a complete HTTP/1.1 answer that closes the connection.
QByteArray htmlResponse(const QByteArray &status, const QString &title, const QString &body) {
    const QByteArray page =
        (QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\">"
                        "<title>")
             .arg(UiTranslation::language() == UiLanguage::english ? QStringLiteral("en")
                                                                   : QStringLiteral("fr")) +
         title +
         QStringLiteral("</title></head>\n"
                        "<body style=\"font-family:-apple-system,system-ui;text-align:center;"
                        "padding-top:64px;color:#1d1d1f\">\n") +
         body + QStringLiteral("\n</body></html>"))
            .toUtf8();
    return "HTTP/1.1 " + status +
           "\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " +
           QByteArray::number(page.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           page;
}

QByteArray signedInResponse() {
    return htmlResponse(
        "200 OK", QCoreApplication::translate("LoopbackAuthReceiver", "Vantrove connecté"),
        QCoreApplication::translate("LoopbackAuthReceiver",
                                    "<h2>\u2705 Vantrove connecté</h2><p>Tu peux fermer cet "
                                    "onglet et revenir à l'app.</p>"));
}

// Google said no (the user refused, or the request was wrong): the code it gave, escaped and
// cut short, as it comes from the address and only this sign-in's state vouches for it.
QByteArray refusedResponse(const QString &error) {
    const QString code = error.left(100).toHtmlEscaped();
    return htmlResponse(
        "200 OK", QCoreApplication::translate("LoopbackAuthReceiver", "Vantrove non connecté"),
        QCoreApplication::translate(
            "LoopbackAuthReceiver",
            "<h2>Vantrove n'est pas connecté</h2><p>Google a refusé la connexion "
            "(%1). Reviens à l'app pour réessayer.</p>")
            .arg(code));
}

QByteArray unknownRequestResponse() {
    return htmlResponse(
        "400 Bad Request", QCoreApplication::translate("LoopbackAuthReceiver", "Requête inconnue"),
        QCoreApplication::translate("LoopbackAuthReceiver",
                                    "<h2>Requête inconnue</h2><p>Cette adresse n'attend que "
                                    "le retour de Google pour la connexion en cours de "
                                    "Vantrove.</p>"));
}

// Where the request line starts: blank lines in front of it are skipped, as HTTP servers do.
qsizetype requestLineStart(const QByteArray &bytes) {
    qsizetype start = 0;
    while (start < bytes.size() && (bytes.at(start) == '\r' || bytes.at(start) == '\n'))
        ++start;
    return start;
}

// The first value of each query item, percent-decoded ("+" stays "+"). An item written
// without "=" has no value.
QHash<QString, QString> firstValues(const QUrl &url) {
    QHash<QString, QString> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name =
            QUrl::fromPercentEncoding((equals < 0 ? item : item.left(equals)).toUtf8());
        if (items.contains(name))
            continue;
        items.insert(name, equals < 0 ? QString()
                                      : QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
    }
    return items;
}

} // namespace

// One accepted connection while its request comes in, then while its answer goes out. A child
// of its socket: it goes with it.
class LoopbackAuthReceiver::Connection : public QObject {
public:
    Connection(QTcpSocket *socket, qsizetype limit)
        : QObject(socket)
        , socket(socket)
        , limit(limit)
        , client(socket->peerAddress())
        , clientPort(socket->peerPort())
        , server(socket->localAddress())
        , serverPort(socket->localPort()) {
        deadline.setSingleShot(true);
    }

    // Takes what the socket holds, up to the bound. True once the request is whole (its
    // headers have ended) or the bound is reached: nothing more is read.
    bool readMore() {
        bytes += socket->read(limit - bytes.size());
        const qsizetype start = requestLineStart(bytes);
        if (bytes.indexOf("\n\r\n", start) >= 0 || bytes.indexOf("\n\n", start) >= 0)
            return true;
        return bytes.size() >= limit;
    }

    // The request line when it has ended, without its line end.
    [[nodiscard]] std::optional<QByteArray> requestLine() const {
        const qsizetype start = requestLineStart(bytes);
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return std::nullopt;
        if (end > start && bytes.at(end - 1) == '\r')
            --end;
        return bytes.mid(start, end - start);
    }

    QTcpSocket *socket;
    qsizetype limit;
    // The two ends, which the socket forgets once it is closed.
    QHostAddress client;
    quint16 clientPort;
    QHostAddress server;
    quint16 serverPort;
    QByteArray bytes;
    bool decided = false;
    QTimer deadline;
};

LoopbackAuthReceiver::LoopbackAuthReceiver(QString state, QObject *parent)
    : LoopbackAuthReceiver(std::move(state), Bounds{}, parent) {}

LoopbackAuthReceiver::LoopbackAuthReceiver(QString state, Bounds bounds, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_bounds(bounds) {}

LoopbackAuthReceiver::~LoopbackAuthReceiver() {
    stop();
}

QCoro::Task<quint16> LoopbackAuthReceiver::start() {
    auto *listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
        const QString detail = listener->errorString();
        delete listener;
        throw GoogleAuthError::listenerFailed(detail);
    }
    const quint16 port = listener->serverPort();
    if (port == 0) {
        delete listener;
        throw GoogleAuthError::listenerFailed(
            QCoreApplication::translate("LoopbackAuthReceiver", "port introuvable"));
    }
    m_listener = listener;
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        while (QTcpSocket *socket = listener->nextPendingConnection())
            accept(socket);
    });
    co_return port;
}

QCoro::Task<LoopbackAuthReceiver::Callback> LoopbackAuthReceiver::waitForRedirect() {
    QPointer self(this);
    if (!m_result)
        co_await qCoro(this, &LoopbackAuthReceiver::finished);
    if (!self || !m_result)
        throw GoogleAuthError::cancelled();
    // A copy: the result stays for any later wait.
    const Callback callback = *m_result;
    co_return callback;
}

void LoopbackAuthReceiver::stop() {
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
    }
    m_listener.clear();
    // Connections still being read are cut; answered ones close once their page is out.
    const QList<QPointer<Connection>> reading = std::exchange(m_reading, {});
    for (const QPointer<Connection> &connection : reading) {
        if (!connection)
            continue;
        connection->decided = true;
        connection->socket->abort();
        connection->socket->deleteLater();
    }
}

void LoopbackAuthReceiver::accept(QTcpSocket *socket) {
    // The receiver owns what it reads; answered sockets are let go (see decide()).
    socket->setParent(this);
    // The socket stops taking bytes from the peer once this much waits unread: a line of any
    // length costs one bound of memory.
    socket->setReadBufferSize(m_bounds.requestBytes);
    auto *connection = new Connection(socket, m_bounds.requestBytes);

    m_reading.removeAll(nullptr);
    while (m_reading.size() >= m_bounds.connections) {
        const QPointer<Connection> oldest = m_reading.takeFirst();
        if (oldest)
            decide(oldest);
    }
    m_reading.append(connection);

    connect(socket, &QTcpSocket::readyRead, connection, [this, connection] {
        if (!connection->decided && connection->readMore())
            decide(connection);
    });
    connect(socket, &QTcpSocket::disconnected, connection, [this, connection] {
        if (connection->decided) {
            connection->socket->deleteLater();
            return;
        }
        connection->readMore();
        decide(connection);
    });
    // While reading, the time to send the request; once answered, the time for the page to go
    // out. Either way the connection is closed at its end.
    connect(&connection->deadline, &QTimer::timeout, connection, [this, connection] {
        if (!connection->decided) {
            connection->readMore();
            decide(connection);
            if (connection->deadline.isActive())
                return;
        }
        connection->socket->abort();
        connection->socket->deleteLater();
    });
    connection->deadline.start(m_bounds.readTime);

    if (socket->bytesAvailable() > 0 && connection->readMore())
        decide(connection);
    else if (socket->state() != QAbstractSocket::ConnectedState)
        decide(connection);
}

void LoopbackAuthReceiver::decide(Connection *connection) {
    if (connection->decided)
        return;
    connection->decided = true;
    m_reading.removeAll(connection);
    QTcpSocket *socket = connection->socket;

    const std::optional<QByteArray> line = connection->requestLine();
    if (!line) {
        // Nothing usable came (an empty, silent or endless line): closed without an answer
        // when nothing came at all, else told it is unknown.
        if (socket->state() == QAbstractSocket::ConnectedState &&
            requestLineStart(connection->bytes) < connection->bytes.size()) {
            socket->write(unknownRequestResponse());
        }
        socket->disconnectFromHost();
        connection->deadline.start(m_bounds.readTime);
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        return;
    }

    std::optional<Callback> callback = callbackIn(*line);
    // The state travels on xdg-open's and the browser's command lines, which every local user
    // can read: the callback counts only from this user's own programs.
    if (callback && LoopbackPeer::ownerOf(connection->client, connection->clientPort,
                                          connection->server, connection->serverPort) ==
                        LoopbackPeer::Owner::someoneElse)
        callback.reset();
    QByteArray response = unknownRequestResponse();
    if (callback)
        response = callback->error.isEmpty() ? signedInResponse() : refusedResponse(callback->error);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // An answered socket no longer belongs to the receiver: stopping it must not cut the
        // page short. disconnectFromHost() closes once everything written has gone out.
        socket->setParent(nullptr);
        socket->write(response);
        socket->disconnectFromHost();
        connection->deadline.start(m_bounds.readTime);
    } else {
        // The browser closed right after its request: no page, but its request counts.
        socket->deleteLater();
    }
    if (callback)
        finish(*callback);
}

std::optional<LoopbackAuthReceiver::Callback>
LoopbackAuthReceiver::callbackIn(const QByteArray &requestLine) const {
    const std::optional<QString> text = strictUtf8(requestLine);
    if (!text)
        return std::nullopt;
    const QStringList pieces = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2 || pieces.at(0) != QLatin1String("GET") ||
        !pieces.at(1).startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QHash<QString, QString> items = firstValues(url);
    if (m_state.isEmpty() || items.value(QStringLiteral("state")) != m_state)
        return std::nullopt;
    const QString error = items.value(QStringLiteral("error"));
    if (!error.isEmpty())
        return Callback{QString(), error};
    const QString code = items.value(QStringLiteral("code"));
    if (!code.isEmpty())
        return Callback{code, QString()};
    return std::nullopt;
}

void LoopbackAuthReceiver::finish(const Callback &callback) {
    // Only the first callback counts; a reload of the page is answered the same way.
    if (m_result)
        return;
    m_result = callback;
    Q_EMIT finished();
}
