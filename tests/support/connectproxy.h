#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP proxy on 127.0.0.1 that opens CONNECT tunnels, only to loopback addresses, as a
// corporate proxy does for HTTPS, and forwards plain requests given in absolute form
// ("GET http://host:port/path HTTP/1.1"), one per connection. It may ask for Basic credentials
// (407 without them). Every CONNECT target ("host:port") and every forwarded address is
// recorded, served or not.
class ConnectProxy : public QObject {
    Q_OBJECT

public:
    explicit ConnectProxy(QObject *parent = nullptr);
    ~ConnectProxy() override;

    bool listen();
    // http://[user:password@]127.0.0.1:<port>
    [[nodiscard]] QUrl url(const QByteArray &user = {}, const QByteArray &password = {}) const;
    void requireCredentials(const QByteArray &user, const QByteArray &password);

    // The targets asked for ("host:port", or the whole address of a forwarded request), in
    // order.
    [[nodiscard]] QList<QByteArray> requested() const { return m_requested; }
    // How many tunnels were opened, and how many plain requests forwarded.
    [[nodiscard]] int tunnels() const { return m_tunnels; }
    [[nodiscard]] int forwarded() const { return m_forwarded; }

private:
    void accept();
    void readRequest(QTcpSocket *client);

    QTcpServer *m_server = nullptr;
    QByteArray m_expectedAuthorization; // empty: none asked for
    QList<QByteArray> m_requested;
    int m_tunnels = 0;
    int m_forwarded = 0;
};
