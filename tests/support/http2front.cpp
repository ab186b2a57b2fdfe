#include "http2front.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

QString program() {
    const QStringList places{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
    QString found = QStandardPaths::findExecutable(QStringLiteral("nghttpx"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("nghttpx"), places);
    return found;
}

// A port free a moment ago on the loopback (nghttpx cannot tell which one it took for 0).
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

} // namespace

Http2Front::Http2Front()
    : m_dir(std::make_unique<QTemporaryDir>()) {}

Http2Front::~Http2Front() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Http2Front::available() {
    return !program().isEmpty();
}

bool Http2Front::start(quint16 backendPort, const QString &certificatePath,
                       const QString &keyPath) {
    m_port = freePort();
    if (m_port == 0 || !m_dir->isValid()) {
        m_error = QStringLiteral("no free port or temporary folder");
        return false;
    }
    const QString frontend = QStringLiteral("127.0.0.1,%1").arg(m_port);
    const QString backend = QStringLiteral("127.0.0.1,%1;;proto=http/1.1").arg(backendPort);
    const QStringList arguments{
        QStringLiteral("--conf=/dev/null"),
        QStringLiteral("--frontend=") + frontend,
        QStringLiteral("--backend=") + backend,
        QStringLiteral("--workers=1"),
        QStringLiteral("--no-ocsp"),
        QStringLiteral("--pid-file=") + m_dir->filePath(QStringLiteral("nghttpx.pid")),
        QStringLiteral("--errorlog-file=") + m_dir->filePath(QStringLiteral("error.log")),
        QStringLiteral("--accesslog-file=") + m_dir->filePath(QStringLiteral("access.log")),
        QStringLiteral("--accesslog-format=$alpn $method $path $status"),
        keyPath,
        certificatePath,
    };
    m_process.setProgram(program());
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (m_process.state() == QProcess::NotRunning) {
            QFile log(m_dir->filePath(QStringLiteral("error.log")));
            log.open(QIODevice::ReadOnly);
            m_error = QString::fromUtf8(m_process.readAll() + log.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    m_error = QStringLiteral("nghttpx did not listen on %1").arg(m_port);
    return false;
}

QUrl Http2Front::url() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

QList<Http2Front::Logged> Http2Front::log() const {
    QFile file(m_dir->filePath(QStringLiteral("access.log")));
    QList<Logged> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        entries.append({fields[0], fields[1], fields[2], fields[3].toInt()});
    }
    return entries;
}
