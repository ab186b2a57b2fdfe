#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP proxy on 127.0.0.1 that only opens CONNECT tunnels, and only to loopback
// addresses, as a corporate proxy does for HTTPS. It may ask for Basic credentials (407 without
// them). Every CONNECT it is asked for is recorded, tunnelled or not.
class ConnectProxy : public QObject {
    Q_OBJECT

public:
    explicit ConnectProxy(QObject *parent = nullptr);
    ~ConnectProxy() override;

    bool listen();
    // http://[user:password@]127.0.0.1:<port>
    [[nodiscard]] QUrl url(const QByteArray &user = {}, const QByteArray &password = {}) const;
    void requireCredentials(const QByteArray &user, const QByteArray &password);

    // The targets asked for ("host:port"), in order.
    [[nodiscard]] QList<QByteArray> requested() const { return m_requested; }
    // How many tunnels were opened.
    [[nodiscard]] int tunnels() const { return m_tunnels; }

private:
    void accept();
    void readRequest(QTcpSocket *client);

    QTcpServer *m_server = nullptr;
    QByteArray m_expectedAuthorization; // empty: none asked for
    QList<QByteArray> m_requested;
    int m_tunnels = 0;
};
