#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

// nghttpx (Debian nghttp2-proxy) on 127.0.0.1 in front of a local HTTP/1.1 server: TLS with a
// certificate of the test authority, HTTP/2 offered by ALPN, each request forwarded to the
// backend. An independent implementation of the wire, so that the client is checked against a
// real HTTP/2 server rather than against our own fake. Its access log tells, per request, the
// protocol the client negotiated and the status it was given.
class Http2Front {
public:
    struct Logged {
        QByteArray protocol; // "h2", "http/1.1"
        QByteArray method;
        QByteArray path;
        int status = 0;
    };

    Http2Front();
    ~Http2Front();
    Http2Front(const Http2Front &) = delete;
    Http2Front &operator=(const Http2Front &) = delete;

    // Whether nghttpx can be run here (the tests skip with a message otherwise).
    [[nodiscard]] static bool available();
    // Starts nghttpx with this certificate and key in front of 127.0.0.1:backendPort; false
    // with error() set when it does not listen within a few seconds.
    bool start(quint16 backendPort, const QString &certificatePath, const QString &keyPath);
    [[nodiscard]] QString error() const { return m_error; }
    // https://127.0.0.1:<port>, no trailing slash.
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] quint16 port() const { return m_port; }
    // The access log so far, one entry per request answered.
    [[nodiscard]] QList<Logged> log() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
