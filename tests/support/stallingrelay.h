#pragma once

#include <QObject>
#include <QUrl>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// A TCP relay on 127.0.0.1 to a local port, as a network path that can go dead: after stall(),
// the connections open until then stay open and carry nothing more either way (a NAT that forgot
// them, a link gone silent); connections made afterwards are relayed as before.
class StallingRelay : public QObject {
public:
    explicit StallingRelay(quint16 targetPort, QObject *parent = nullptr);
    ~StallingRelay() override;

    bool listen();
    [[nodiscard]] quint16 port() const;
    // Silences every connection open now.
    void stall();
    // Connections accepted so far.
    [[nodiscard]] int connections() const { return m_accepted; }

private:
    struct Pair {
        QTcpSocket *client = nullptr;
        QTcpSocket *target = nullptr;
        bool stalled = false;
    };

    void accept();

    quint16 m_targetPort;
    QTcpServer *m_server = nullptr;
    std::vector<std::shared_ptr<Pair>> m_pairs;
    int m_accepted = 0;
};
