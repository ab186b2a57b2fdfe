#include "loopbackauthreceiver.h"

#include "utf8.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <utility>

namespace {

// A browser sends the request line in its first segment; nothing beyond this is ever read.
constexpr qint64 firstChunkLimit = 65536;

const QString emptyRequest = QStringLiteral("requête vide");
const QString unreadableRedirect = QStringLiteral("redirection illisible");

QByteArray confirmationPage() {
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"></head>\n"
               "<body style=\"font-family:-apple-system,system-ui;text-align:center;"
               "padding-top:64px;color:#1d1d1f\">\n"
               "<h2>\u2705 Vantrove connecté</h2><p>Vous pouvez fermer cet onglet et revenir "
               "à l'app.</p>\n"
               "</body></html>")
        .toUtf8();
}

// The text up to the first CR LF, skipping empty pieces in front of it.
QString requestLine(const QString &text) {
    const QLatin1String crlf("\r\n");
    qsizetype start = 0;
    while (QStringView(text).mid(start).startsWith(crlf))
        start += 2;
    const qsizetype end = text.indexOf(crlf, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

} // namespace

LoopbackAuthReceiver::LoopbackAuthReceiver(QObject *parent)
    : QObject(parent) {}

LoopbackAuthReceiver::~LoopbackAuthReceiver() = default;

QByteArray LoopbackAuthReceiver::confirmationResponse() {
    const QByteArray page = confirmationPage();
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " +
           QByteArray::number(page.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           page;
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
        throw GoogleAuthError::listenerFailed(QStringLiteral("port introuvable"));
    }
    m_listener = listener;
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        while (QTcpSocket *connection = listener->nextPendingConnection())
            handle(connection);
    });
    co_return port;
}

QCoro::Task<QUrl> LoopbackAuthReceiver::waitForRedirect() {
    if (!m_didFinish)
        co_await qCoro(this, &LoopbackAuthReceiver::finished);
    if (m_error)
        throw *m_error;
    // A copy: the result stays for any later wait.
    const QUrl url = *m_result;
    co_return url;
}

void LoopbackAuthReceiver::stop() {
    // deleteLater: stop() may run from inside a handler of the very socket it closes.
    if (m_listener) {
        m_listener->close();
        // Unanswered connections are children of the listener and go with it.
        m_listener->deleteLater();
    }
    m_listener.clear();
    if (m_connection && m_connection->parent() == nullptr)
        m_connection.clear(); // answered: it closes itself once the page is out
    if (m_connection) {
        m_connection->abort();
        m_connection->deleteLater();
    }
    m_connection.clear();
}

void LoopbackAuthReceiver::handle(QTcpSocket *connection) {
    m_connection = connection;
    // Only the first chunk counts: a connection that closes before sending anything is an
    // empty request.
    auto done = std::make_shared<bool>(false);
    connect(connection, &QTcpSocket::readyRead, this, [this, connection, done] {
        if (std::exchange(*done, true))
            return;
        readFirstChunk(connection);
    });
    connect(connection, &QTcpSocket::disconnected, this, [this, done] {
        if (std::exchange(*done, true))
            return;
        finish(GoogleAuthError::oauthError(emptyRequest));
    });
    if (connection->bytesAvailable() > 0) {
        *done = true;
        readFirstChunk(connection);
    } else if (connection->state() != QAbstractSocket::ConnectedState) {
        *done = true;
        finish(GoogleAuthError::oauthError(emptyRequest));
    }
}

void LoopbackAuthReceiver::readFirstChunk(QTcpSocket *connection) {
    const QByteArray chunk = connection->read(firstChunkLimit);
    const std::optional<QString> text = chunk.isEmpty() ? std::nullopt : strictUtf8(chunk);
    if (!text) {
        finish(GoogleAuthError::oauthError(emptyRequest));
        return;
    }
    const QStringList pieces = requestLine(*text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        finish(GoogleAuthError::oauthError(unreadableRedirect));
        return;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid()) {
        finish(GoogleAuthError::oauthError(unreadableRedirect));
        return;
    }
    // The answered connection no longer belongs to the listener: stopping the receiver must
    // not cut the page short. disconnectFromHost() closes once everything written has gone out.
    connection->setParent(nullptr);
    connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QTcpSocket::errorOccurred, connection, &QObject::deleteLater);
    connection->write(confirmationResponse());
    connection->disconnectFromHost();
    finish(url);
}

void LoopbackAuthReceiver::finish(const QUrl &url) {
    if (m_didFinish)
        return;
    m_didFinish = true;
    m_result = url;
    Q_EMIT finished();
}

void LoopbackAuthReceiver::finish(const GoogleAuthError &error) {
    if (m_didFinish)
        return;
    m_didFinish = true;
    m_error = error;
    Q_EMIT finished();
}
