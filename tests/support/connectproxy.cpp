#include "connectproxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr qsizetype maxHeadSize = 16 * 1024;

bool isLoopback(const QString &host) {
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ConnectProxy::ConnectProxy(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &ConnectProxy::accept);
}

ConnectProxy::~ConnectProxy() {
    m_server->close();
}

bool ConnectProxy::listen() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl ConnectProxy::url(const QByteArray &user, const QByteArray &password) const {
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
    if (!user.isEmpty()) {
        url.setUserName(QString::fromUtf8(user));
        url.setPassword(QString::fromUtf8(password));
    }
    return url;
}

void ConnectProxy::requireCredentials(const QByteArray &user, const QByteArray &password) {
    m_expectedAuthorization = "Basic " + (user + ':' + password).toBase64();
}

void ConnectProxy::accept() {
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { readRequest(client); });
    }
}

void ConnectProxy::readRequest(QTcpSocket *client) {
    // Until the tunnel is open, bytes wait in the socket: the head is read whole or not at all.
    const QByteArray pending = client->peek(maxHeadSize + 1);
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pending.size() > maxHeadSize)
            client->abort();
        return;
    }
    const QByteArray head = client->read(end + 4);
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> lines = head.trimmed().split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    QByteArray authorization;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.toLower().startsWith("proxy-authorization:"))
            authorization = line.mid(line.indexOf(':') + 1).trimmed();
    }
    const auto refuse = [client](const QByteArray &status, const QByteArray &extra = {}) {
        client->write("HTTP/1.1 " + status + "\r\n" + extra +
                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
    };
    const bool tunnel = requestLine.size() == 3 && requestLine[0] == "CONNECT";
    const bool forward = requestLine.size() == 3 && !tunnel && requestLine[1].startsWith("http://");
    if (!tunnel && !forward) {
        refuse("405 Method Not Allowed");
        return;
    }
    const QByteArray target = requestLine[1];
    m_requested.append(target);
    if (!m_expectedAuthorization.isEmpty() && authorization != m_expectedAuthorization) {
        refuse("407 Proxy Authentication Required",
               "Proxy-Authenticate: Basic realm=\"test\"\r\n");
        return;
    }
    QString host;
    int port = -1;
    QByteArray forwardedHead; // the request as the server is to receive it
    if (tunnel) {
        const qsizetype colon = target.lastIndexOf(':');
        host = QString::fromLatin1(target.left(colon));
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        bool portOk = false;
        port = target.mid(colon + 1).toUShort(&portOk);
        if (colon <= 0 || !portOk)
            port = -1;
    } else {
        const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
        host = url.host();
        port = url.port(80);
        // Origin form on the request line; the proxy's own fields stay here.
        forwardedHead = requestLine[0] + ' ' +
                        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' ' +
                        requestLine[2] + "\r\n";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const QByteArray lower = line.toLower();
            if (!line.isEmpty() && !lower.startsWith("proxy-") && !lower.startsWith("connection:"))
                forwardedHead += line + "\r\n";
        }
        // One request per connection: the server's answer ends it, and with it the client's.
        forwardedHead += "Connection: close\r\n\r\n";
    }
    if (port <= 0 || !isLoopback(host)) {
        refuse("403 Forbidden");
        return;
    }

    auto *upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, this, [this, client, upstream, tunnel,
                                                     forwardedHead] {
        upstream->setProperty("tunnel", true);
        if (tunnel) {
            ++m_tunnels;
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        } else {
            ++m_forwarded;
            upstream->write(forwardedHead);
        }
        const auto pipe = [](QTcpSocket *from, QTcpSocket *to) {
            const QByteArray bytes = from->readAll();
            if (to->state() == QAbstractSocket::ConnectedState)
                to->write(bytes);
        };
        connect(client, &QTcpSocket::readyRead, upstream, [=] { pipe(client, upstream); });
        connect(upstream, &QTcpSocket::readyRead, client, [=] { pipe(upstream, client); });
        connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
            const QByteArray rest = upstream->readAll();
            if (client->state() == QAbstractSocket::ConnectedState) {
                client->write(rest);
                client->disconnectFromHost();
            }
        });
        connect(client, &QTcpSocket::disconnected, upstream,
                [upstream] { upstream->disconnectFromHost(); });
        pipe(client, upstream);
    });
    connect(upstream, &QTcpSocket::errorOccurred, client, [refuse, upstream] {
        if (!upstream->property("tunnel").toBool())
            refuse("502 Bad Gateway");
    });
    upstream->connectToHost(host, quint16(port));
}
