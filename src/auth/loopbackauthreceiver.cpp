#include "loopbackauthreceiver.h"

#include "utf8.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

// The request line is read up to its end and no further, however the bytes are split into
// segments; a longer line is refused.
constexpr qsizetype requestLineLimit = 65536;

const QString emptyRequest = QStringLiteral("requête vide");
const QString unreadableRedirect = QStringLiteral("redirection illisible");

QByteArray confirmationPage() {
    return QStringLiteral(
               "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
               "<title>Vantrove connecté</title></head>\n"
               "<body style=\"font-family:-apple-system,system-ui;text-align:center;"
               "padding-top:64px;color:#1d1d1f\">\n"
               "<h2>\u2705 Vantrove connecté</h2><p>Tu peux fermer cet onglet et revenir "
               "à l'app.</p>\n"
               "</body></html>")
        .toUtf8();
}

// Where the request line starts: blank lines in front of it are skipped, as HTTP servers do.
qsizetype requestLineStart(const QByteArray &bytes) {
    qsizetype start = 0;
    while (start < bytes.size() && (bytes.at(start) == '\r' || bytes.at(start) == '\n'))
        ++start;
    return start;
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

void LoopbackAuthReceiver::setReadTimeout(std::chrono::milliseconds timeout) {
    m_readTimeout = timeout;
}

void LoopbackAuthReceiver::handle(QTcpSocket *connection) {
    m_connection = connection;
    // The socket stops taking bytes from the peer once this much waits unread: a client that
    // keeps sending after its request line was handled costs nothing more.
    connection->setReadBufferSize(requestLineLimit + 1);
    // What came so far on this connection, until its request line is complete. Each connection
    // is decided once: at the end of its request line, when it closes, or when its time is up.
    struct Reading {
        QByteArray bytes;
        bool done = false;
    };
    auto reading = std::make_shared<Reading>();
    auto *deadline = new QTimer(connection);
    deadline->setSingleShot(true);

    const auto decide = [this, connection, reading, deadline](bool complete) {
        if (reading->done)
            return;
        reading->done = true;
        deadline->stop();
        if (reading->bytes.isEmpty()) {
            finish(GoogleAuthError::oauthError(emptyRequest));
            return;
        }
        if (!complete && reading->bytes.size() > requestLineLimit) {
            finish(GoogleAuthError::oauthError(unreadableRedirect));
            return;
        }
        answer(connection, reading->bytes);
    };
    const auto readMore = [connection, reading, decide] {
        if (reading->done)
            return;
        // Reads one byte past the limit so that a line that does not fit is told apart.
        reading->bytes += connection->read(requestLineLimit + 1 - reading->bytes.size());
        const qsizetype start = requestLineStart(reading->bytes);
        const qsizetype end = reading->bytes.indexOf('\n', start);
        if (end >= 0) {
            reading->bytes.truncate(end + 1);
            decide(true);
        } else if (reading->bytes.size() > requestLineLimit) {
            decide(false);
        }
    };
    connect(connection, &QTcpSocket::readyRead, this, readMore);
    // A connection that closes, or stays silent too long, is decided on what it sent.
    connect(connection, &QTcpSocket::disconnected, this, [readMore, decide] {
        readMore();
        decide(false);
    });
    connect(deadline, &QTimer::timeout, this, [decide] { decide(false); });
    deadline->start(m_readTimeout);

    if (connection->bytesAvailable() > 0)
        readMore();
    if (connection->state() != QAbstractSocket::ConnectedState)
        decide(false);
}

void LoopbackAuthReceiver::answer(QTcpSocket *connection, const QByteArray &bytes) {
    // Only the request line counts: what follows it (headers, a body) is never looked at.
    const qsizetype start = requestLineStart(bytes);
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0)
        end = bytes.size();
    else if (end > start && bytes.at(end - 1) == '\r')
        --end;
    const std::optional<QString> line = strictUtf8(bytes.mid(start, end - start));
    if (!line) {
        finish(GoogleAuthError::oauthError(emptyRequest));
        return;
    }
    const QStringList pieces = line->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        finish(GoogleAuthError::oauthError(unreadableRedirect));
        return;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid()) {
        finish(GoogleAuthError::oauthError(unreadableRedirect));
        return;
    }
    // A browser that closed right after its request gets no page; its request still counts.
    if (connection->state() != QAbstractSocket::ConnectedState) {
        finish(url);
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
