// Streams a 1 GiB bundle through PlayPublisher::uploadBundle to a local sink and, in the same run,
// the same file with curl to the same sink. Prints both throughputs, their ratio, and the
// client's peak memory over its idle size. The sink is a child process (this program started
// with --sink) so that only the client's memory is measured here.

#include "playpublisher.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace {

constexpr qint64 bigSize = qint64(1) << 30;
constexpr qint64 warmUpSize = qint64(4) << 20;

// --- sink --------------------------------------------------------------------------------------

// Reads each request on a connection, discards its body and answers a bundle resource.
class Sink : public QObject {
public:
    Sink() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setReadBufferSize(0);
                m_states.insert(socket, {});
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drain(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_states.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

private:
    struct State {
        QByteArray head;
        qint64 remaining = -1; // body bytes still to discard; -1 while reading the head
    };

    void drain(QTcpSocket *socket) {
        State &state = m_states[socket];
        while (socket->bytesAvailable() > 0) {
            if (state.remaining < 0) {
                state.head += socket->read(4096);
                const qsizetype end = state.head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                const QByteArray rest = state.head.mid(end + 4);
                const QByteArray head = state.head.left(end).toLower();
                state.head.clear();
                state.remaining = 0;
                for (const QByteArray &line : head.split('\n')) {
                    if (line.startsWith("content-length:"))
                        state.remaining = line.mid(15).trimmed().toLongLong();
                    if (line.startsWith("expect:") && line.contains("100-continue"))
                        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                // Whatever followed the head belongs to the body; this sink serves one
                // request at a time per connection, so the body never overlaps the next head.
                state.remaining -= rest.size();
            } else {
                state.remaining -= socket->skip(state.remaining);
            }
            if (state.remaining == 0) {
                const QByteArray answer = R"({"versionCode":1})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Content-Length: " +
                              QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
                state.remaining = -1;
            }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, State> m_states;
};

int runSink() {
    Sink sink;
    if (!sink.listen())
        return 1;
    std::printf("%u\n", unsigned(sink.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// --- client ------------------------------------------------------------------------------------

qint64 statusKiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the high-water mark to the current size, so that the peak measured afterwards belongs
// to the upload alone and not to start-up.
bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

bool makeFile(const QString &path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + 7) & 0xFF);
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

// Seconds taken by one upload through the publisher, or a negative value on failure.
double publisherUpload(const QString &path) {
    QString failure;
    QElapsedTimer timer;
    timer.start();
    auto run = [&]() -> QCoro::Task<void> {
        try {
            const PlayPublisher publisher(QStringLiteral("bench-token"));
            co_await publisher.uploadBundle(QUrl::fromLocalFile(path), QStringLiteral("com.bench"),
                                            QStringLiteral("edit"));
        } catch (const std::exception &e) {
            failure = describe(e);
        }
    };
    QCoro::waitFor(run());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(failure));
        return -1;
    }
    return seconds;
}

double curlUpload(const QString &path, quint16 port) {
    QProcess curl;
    const QStringList arguments{
        QStringLiteral("-sS"),
        QStringLiteral("-o"),
        QStringLiteral("/dev/null"),
        QStringLiteral("-T"),
        path,
        QStringLiteral("-X"),
        QStringLiteral("POST"),
        QStringLiteral("-H"),
        QStringLiteral("Content-Type: application/octet-stream"),
        QStringLiteral("http://127.0.0.1:%1/upload/androidpublisher/v3/applications/com.bench/"
                       "edits/edit/bundles?uploadType=media")
            .arg(port)};
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

int runClient() {
    QProcess sink;
    sink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sink.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sink")});
    if (!sink.waitForStarted() || !sink.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the sink did not start\n");
        return 1;
    }
    const auto port = quint16(sink.readLine().trimmed().toUInt());
    auto stopSink = qScopeGuard([&sink] {
        sink.kill();
        sink.waitForFinished();
    });

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    qputenv("VANTROVE_PLAY_UPLOAD_BASE",
            (base + QStringLiteral("/upload/androidpublisher/v3")).toUtf8());

    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("warmup.aab"));
    const QString big = dir.filePath(QStringLiteral("big.aab"));
    if (!dir.isValid() || !makeFile(small, warmUpSize) || !makeFile(big, bigSize)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    // Warm up both paths (network stack, page cache) before anything is measured.
    if (publisherUpload(small) < 0 || curlUpload(small, port) < 0)
        return 1;

    const bool peakReset = resetPeak();
    const qint64 idleKiB = peakReset ? statusKiB("VmHWM") : statusKiB("VmRSS");

    // Two rounds, alternated, keeping the best of each: the machine is shared.
    double ours = 1e9;
    double theirs = 1e9;
    for (int round = 0; round < 2; ++round) {
        const double a = publisherUpload(big);
        const double b = curlUpload(big, port);
        if (a < 0 || b < 0)
            return 1;
        ours = qMin(ours, a);
        theirs = qMin(theirs, b);
    }
    const qint64 peakKiB = statusKiB("VmHWM");

    const double mb = bigSize / 1e6;
    const double oursRate = mb / ours;
    const double curlRate = mb / theirs;
    const double ratio = oursRate / curlRate;
    const double overIdleMiB = (peakKiB - idleKiB) / 1024.0;
    std::printf("bench_upload: 1 GiB streamed to a local sink\n");
    std::printf("  publisher upload   %8.1f MB/s\n", oursRate);
    std::printf("  curl -T            %8.1f MB/s\n", curlRate);
    std::printf("  ratio              %8.2f  (goal >= 0.80)  %s\n", ratio,
                ratio >= 0.8 ? "ok" : "MISSED");
    std::printf("  idle size          %8.1f MiB%s\n", idleKiB / 1024.0,
                peakReset ? "" : " (peak could not be reset: figure includes start-up)");
    std::printf("  peak over idle     %8.1f MiB  (goal < 64)     %s\n", overIdleMiB,
                overIdleMiB < 64 ? "ok" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--sink")))
        return runSink();
    return runClient();
}
