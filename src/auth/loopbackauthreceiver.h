#pragma once

#include "googleauth.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The HTTP endpoint on 127.0.0.1 that receives the browser's redirect at the end of one Google
// sign-in. Any local program, of any user, can connect to it, so nothing but the callback of
// this sign-in counts: a GET whose query carries this sign-in's `state` with a `code` or an
// `error`, from a program of this user (LoopbackPeer). That request is answered with a page saying in French whether Vantrove is signed in,
// and ends the wait; every other request (another path, another state, junk) is answered with a
// short 400 page and changes nothing, and the receiver goes on listening until the callback
// comes or stop() is called. Connections are bounded: how many are read at once (a new one
// closes the oldest still being read), how many bytes a request may take (request line and
// headers; the socket reads no further) and how long it may take to send them.
// Lives and works on the interface thread.
class LoopbackAuthReceiver : public QObject {
    Q_OBJECT

public:
    struct Bounds {
        // Connections being read at once; a new one closes the oldest.
        int connections = 16;
        // Bytes of one request: its request line and headers.
        qsizetype requestBytes = 16384;
        // Time from a connection's opening to its last byte being answered.
        std::chrono::milliseconds readTime{10000};
    };

    // What Google sent back: exactly one of the two is non-empty.
    struct Callback {
        QString code;
        QString error; // an OAuth error code, for example access_denied
    };

    explicit LoopbackAuthReceiver(QString state, QObject *parent = nullptr);
    LoopbackAuthReceiver(QString state, Bounds bounds, QObject *parent = nullptr);
    ~LoopbackAuthReceiver() override;

    // Listens on a free port of 127.0.0.1 and returns it; fails with listenerFailed.
    [[nodiscard]] QCoro::Task<quint16> start();
    // The callback of this sign-in. One that came in before this call is handed over at once.
    [[nodiscard]] QCoro::Task<Callback> waitForRedirect();
    // Closes the listener and the connections still being read; harmless in any state and
    // when repeated. A page already written goes out whole.
    void stop();

Q_SIGNALS:
    // The callback has come; waitForRedirect() returns it.
    void finished();

private:
    class Connection;
    void accept(QTcpSocket *socket);
    void decide(Connection *connection);
    [[nodiscard]] std::optional<Callback> callbackIn(const QByteArray &requestLine) const;
    void finish(const Callback &callback);

    QString m_state;
    Bounds m_bounds;
    QPointer<QTcpServer> m_listener;
    // Connections still being read, oldest first.
    QList<QPointer<Connection>> m_reading;
    std::optional<Callback> m_result;
};
