#pragma once

#include "googleauth.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// One-shot HTTP endpoint on 127.0.0.1 that receives the browser's redirect at the end of the
// Google sign-in. The first request decides the result: its target as a URL on
// http://127.0.0.1, or an oauthError. A request is read up to the end of its request line
// (a line feed, after any blank lines), however the bytes are split, within bounds: at most
// 64 KiB for the line, and a time limit after which, as when the browser closes, what came is
// taken as the whole request. Later requests are still answered with
// the confirmation page but change nothing. Lives and works on the interface thread.
class LoopbackAuthReceiver : public QObject {
    Q_OBJECT

public:
    explicit LoopbackAuthReceiver(QObject *parent = nullptr);
    ~LoopbackAuthReceiver() override;

    // Listens on a free port of 127.0.0.1 and returns it; fails with listenerFailed.
    [[nodiscard]] QCoro::Task<quint16> start();
    // The redirect URL of the first handled request, or its oauthError. A result that came in
    // before this call is handed over at once.
    [[nodiscard]] QCoro::Task<QUrl> waitForRedirect();
    // Closes the listener and the connections; harmless in any state and when repeated.
    void stop();

    // How long a connection may take to send its request line; 10 s unless changed.
    void setReadTimeout(std::chrono::milliseconds timeout);

    // The answer written to every request whose target parses, byte for byte.
    [[nodiscard]] static QByteArray confirmationResponse();

Q_SIGNALS:
    void finished();

private:
    void handle(QTcpSocket *connection);
    void answer(QTcpSocket *connection, const QByteArray &bytes);
    void finish(const QUrl &url);
    void finish(const GoogleAuthError &error);

    QPointer<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_connection;
    std::chrono::milliseconds m_readTimeout{10000};
    bool m_didFinish = false;
    std::optional<QUrl> m_result;
    std::optional<GoogleAuthError> m_error;
};
