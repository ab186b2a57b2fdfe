#include "stallingrelay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

StallingRelay::StallingRelay(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &StallingRelay::accept);
}

StallingRelay::~StallingRelay() = default;

bool StallingRelay::listen() {
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 StallingRelay::port() const {
    return m_server->serverPort();
}

void StallingRelay::stall() {
    for (const std::shared_ptr<Pair> &pair : m_pairs)
        pair->stalled = true;
}

void StallingRelay::accept() {
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        ++m_accepted;
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        pair->target = new QTcpSocket(client);
        m_pairs.push_back(pair);
        const std::weak_ptr<Pair> weak = pair;
        // Bytes read while stalled are dropped: the path is dead, nothing crosses it. Before
        // the target is connected they wait where they are (relayed once it is).
        const auto relay = [weak](QTcpSocket *from, QTcpSocket *to) {
            const std::shared_ptr<Pair> p = weak.lock();
            if (!p || p->stalled) {
                from->readAll();
                return;
            }
            if (to->state() != QAbstractSocket::ConnectedState)
                return;
            to->write(from->readAll());
        };
        QTcpSocket *target = pair->target;
        connect(client, &QTcpSocket::readyRead, this, [=] { relay(client, target); });
        connect(target, &QTcpSocket::readyRead, this, [=] { relay(target, client); });
        connect(target, &QTcpSocket::connected, this, [=] { relay(client, target); });
        connect(target, &QTcpSocket::disconnected, client,
                [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        target->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}
