// Uploads bundles through PlayPublisher::uploadBundle (Play's resumable protocol) to a
// local sink and, in the same run, the same files with `curl -T` to the same sink: on loopback,
// and through shapingproxy shaping the link to 100 Mbit/s with 40 ms of round trip and to
// 1 Gbit/s with 10 ms. Prints the client's CPU time per GiB, the throughputs and their ratios to
// curl's, and the client's peak memory over its idle size. The sink is a child process (this
// program started with --sink) so that only the client's time and memory are measured here.
//
//   bench_upload [--chunk-mib N] [--quick] [--tls]   (N: the most MiB per request; default: no
//   bound; --tls: the sink speaks TLS)

#include "measure.h"
#include "playpublisher.h"
#include "testauthority.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

constexpr qint64 gib = qint64(1) << 30;
constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 warmUpSize = 4 * mib;

// The authority the TLS sink's certificate comes from; empty: plain HTTP.
QString g_caFile;

QString scheme() {
    return g_caFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
}

// --- sink --------------------------------------------------------------------------------------

// Reads each request on a connection, discards its body and answers a bundle resource.
class Sink : public QObject {
public:
    // With a certificate and key, the sink speaks TLS.
    Sink(const QString &certificatePath = {}, const QString &keyPath = {}) {
        if (!certificatePath.isEmpty()) {
            QFile certificate(certificatePath);
            QFile key(keyPath);
            certificate.open(QIODevice::ReadOnly);
            key.open(QIODevice::ReadOnly);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(certificate.readAll()));
            configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
            auto *server = new QSslServer(this);
            server->setSslConfiguration(configuration);
            m_server = server;
            m_scheme = "https://";
            connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { take(); });
        } else {
            m_server = new QTcpServer(this);
        }
        connect(m_server, &QTcpServer::newConnection, this, [this] { take(); });
    }

    void take() {
        {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setReadBufferSize(0);
                m_states.insert(socket, {});
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drain(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_states.remove(socket);
                    socket->deleteLater();
                });
            }
        }
    }

    bool listen() { return m_server->listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 port() const { return m_server->serverPort(); }

private:
    struct State {
        QByteArray head;
        qint64 remaining = -1; // body bytes still to discard; -1 while reading the head
        QByteArray answer;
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
                const QList<QByteArray> lines = state.head.left(end).split('\n');
                state.head.clear();
                state.remaining = 0;
                state.answer = answerTo(lines);
                for (const QByteArray &line : lines) {
                    const QByteArray lower = line.toLower();
                    if (lower.startsWith("content-length:"))
                        state.remaining = lower.mid(15).trimmed().toLongLong();
                    if (lower.startsWith("expect:") && lower.contains("100-continue"))
                        socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                // Whatever followed the head belongs to the body; this sink serves one
                // request at a time per connection, so the body never overlaps the next head.
                state.remaining -= rest.size();
            } else {
                state.remaining -= socket->skip(state.remaining);
            }
            if (state.remaining == 0) {
                socket->write(state.answer);
                state.remaining = -1;
            }
        }
    }

    // Play's answers, as far as an upload needs them: the session's address to a resumable
    // start, 308 with the range held to a chunk that is not the last, the bundle resource to
    // the last chunk and to a one-request upload.
    QByteArray answerTo(const QList<QByteArray> &lines) const {
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        QByteArray host;
        QByteArray range;
        for (const QByteArray &line : lines) {
            const QByteArray lower = line.toLower();
            if (lower.startsWith("host:"))
                host = line.mid(5).trimmed();
            if (lower.startsWith("content-range:"))
                range = line.mid(14).trimmed();
        }
        if (method == "POST" && target.contains("uploadType=resumable")) {
            return "HTTP/1.1 200 OK\r\nLocation: " + m_scheme + host + target +
                   "&upload_id=bench\r\nContent-Length: 0\r\n\r\n";
        }
        if (range.startsWith("bytes ") && !range.startsWith("bytes */")) {
            const qsizetype dash = range.indexOf('-');
            const qsizetype slash = range.indexOf('/');
            const qint64 last = range.mid(dash + 1, slash - dash - 1).toLongLong();
            const qint64 total = range.mid(slash + 1).toLongLong();
            if (last + 1 < total) {
                return "HTTP/1.1 308 Resume Incomplete\r\nRange: bytes=0-" +
                       QByteArray::number(last) + "\r\nContent-Length: 0\r\n\r\n";
            }
        }
        const QByteArray answer = R"({"versionCode":1})";
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(answer.size()) + "\r\n\r\n" + answer;
    }

    QTcpServer *m_server = nullptr;
    QByteArray m_scheme = "http://";
    QHash<QTcpSocket *, State> m_states;
};

int runSink(const QString &certificatePath, const QString &keyPath) {
    Sink sink(certificatePath, keyPath);
    if (!sink.listen())
        return 1;
    std::printf("%u\n", unsigned(sink.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// --- client ------------------------------------------------------------------------------------

struct Run {
    double seconds = -1; // negative: the upload failed
    double cpuSeconds = 0;
};

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One upload through the publisher, timed, with the CPU this process spent on it (every
// thread: the interface thread, the network thread, the readers of chunks).
Run publisherUpload(const QString &path, const QString &uploadBase, qint64 chunkSize) {
    qputenv("VANTROVE_PLAY_UPLOAD_BASE", uploadBase.toUtf8());
    QString failure;
    Run run;
    const double cpuBefore = cpuOf(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    auto upload = [&]() -> QCoro::Task<void> {
        try {
            PlayPublisher publisher(QStringLiteral("bench-token"));
            publisher.chunkSize = chunkSize;
            co_await publisher.uploadBundle(QUrl::fromLocalFile(path), QStringLiteral("com.bench"),
                                            QStringLiteral("edit"));
        } catch (const std::exception &e) {
            failure = describe(e);
        }
    };
    QCoro::waitFor(upload());
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuOf(RUSAGE_SELF) - cpuBefore;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(failure));
        run.seconds = -1;
    }
    return run;
}

// The same file with curl to the same place; its CPU is that of the reaped child.
Run curlUpload(const QString &path, quint16 port) {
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
        QStringLiteral("%1://127.0.0.1:%2/upload/androidpublisher/v3/applications/com.bench/"
                       "edits/edit/bundles?uploadType=media")
            .arg(scheme())
            .arg(port)};
    Run run;
    const double cpuBefore = cpuOf(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QStringList all = arguments;
    if (!g_caFile.isEmpty())
        all = QStringList{QStringLiteral("--cacert"), g_caFile} + all;
    curl.start(QStringLiteral("curl"), all);
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return run;
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuOf(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

// A child program that prints the port it listens on as its first line.
class Helper {
public:
    bool start(const QString &program, const QStringList &arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
            return false;
        m_port = quint16(m_process.readLine().trimmed().toUInt());
        return m_port != 0;
    }
    ~Helper() {
        m_process.kill();
        m_process.waitForFinished();
    }
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

QString uploadBaseAt(quint16 port) {
    return QStringLiteral("%1://127.0.0.1:%2/upload/androidpublisher/v3").arg(scheme()).arg(port);
}

struct Comparison {
    Run ours;
    Run curl;
};

// Alternates the two clients, keeping the best time and the least CPU of each: the machine is
// shared, and a neighbour's burst should not decide the figure.
std::optional<Comparison> compare(const QString &path, quint16 port, qint64 chunkSize, int rounds) {
    Comparison best;
    best.ours.seconds = best.curl.seconds = 1e9;
    best.ours.cpuSeconds = best.curl.cpuSeconds = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const Run a = publisherUpload(path, uploadBaseAt(port), chunkSize);
        const Run b = curlUpload(path, port);
        if (a.seconds < 0 || b.seconds < 0)
            return std::nullopt;
        best.ours.seconds = qMin(best.ours.seconds, a.seconds);
        best.curl.seconds = qMin(best.curl.seconds, b.seconds);
        best.ours.cpuSeconds = qMin(best.ours.cpuSeconds, a.cpuSeconds);
        best.curl.cpuSeconds = qMin(best.curl.cpuSeconds, b.cpuSeconds);
    }
    return best;
}

void printThroughput(const char *name, const Comparison &c, qint64 size, double goal) {
    const double mb = double(size) / 1e6;
    const double ours = mb / c.ours.seconds;
    const double theirs = mb / c.curl.seconds;
    const double ratio = ours / theirs;
    std::printf("  %-28s ours %8.1f MB/s   curl %8.1f MB/s   ratio %5.2f  (goal >= %.2f)  %s\n",
                name, ours, theirs, ratio, goal, ratio >= goal ? "ok" : "MISSED");
}

int runClient() {
    const QStringList arguments = QCoreApplication::arguments();
    qint64 chunkSize = PlayPublisher::defaultChunkSize;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--chunk-mib"));
        at >= 0 && at + 1 < arguments.size())
        chunkSize = arguments.at(at + 1).toLongLong() * mib;
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const qint64 loopbackSize = quick ? 256 * mib : gib;
    const qint64 slowSize = quick ? 32 * mib : 96 * mib;
    const qint64 fastSize = quick ? 128 * mib : 384 * mib;

    // --tls: the sink speaks TLS with a certificate of an authority made for this run, which
    // both clients trust (VANTROVE_CA_FILE, curl --cacert).
    TestAuthority authority;
    QStringList sinkArguments{QStringLiteral("--sink")};
    if (arguments.contains(QStringLiteral("--tls"))) {
        const TestAuthority::Issued issued = authority.issue();
        g_caFile = authority.certificatePath();
        qputenv("VANTROVE_CA_FILE", g_caFile.toLocal8Bit());
        sinkArguments << QStringLiteral("--tls") << issued.certificatePath << issued.keyPath;
    }
    Helper sink;
    if (!sink.start(QCoreApplication::applicationFilePath(), sinkArguments)) {
        std::fprintf(stderr, "the sink did not start\n");
        return 1;
    }
    const QString proxyProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/shapingproxy");
    const auto shaped = [&](const char *rate, const char *rtt, Helper &proxy) {
        return proxy.start(proxyProgram, {QStringLiteral("--target"), QString::number(sink.port()),
                                          QStringLiteral("--rate-mbit"), QLatin1String(rate),
                                          QStringLiteral("--rtt-ms"), QLatin1String(rtt),
                                          QStringLiteral("--max-seconds"), QStringLiteral("600")});
    };
    Helper slowLink;
    Helper fastLink;
    if (!shaped("100", "40", slowLink) || !shaped("1000", "10", fastLink)) {
        std::fprintf(stderr, "the shaping proxy did not start\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("warmup.aab"));
    const QString loopback = dir.filePath(QStringLiteral("loopback.aab"));
    const QString slow = dir.filePath(QStringLiteral("slow.aab"));
    const QString fast = dir.filePath(QStringLiteral("fast.aab"));
    if (!dir.isValid() || !makeFile(small, warmUpSize) || !makeFile(loopback, loopbackSize) ||
        !makeFile(slow, slowSize) || !makeFile(fast, fastSize)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    // Warm up both paths (network stack, page cache) before anything is measured.
    if (publisherUpload(small, uploadBaseAt(sink.port()), chunkSize).seconds < 0 ||
        curlUpload(small, sink.port()).seconds < 0)
        return 1;

    const bool peakReset = resetPeak();
    const qint64 idleKiB = peakReset ? statusKiB("VmHWM") : statusKiB("VmRSS");

    // Two rounds everywhere: on a busy machine one round of the shaped links has been seen to
    // swing curl's own figure by a fifth.
    const auto onLoopback = compare(loopback, sink.port(), chunkSize, 2);
    const auto onSlowLink = compare(slow, slowLink.port(), chunkSize, 2);
    const auto onFastLink = compare(fast, fastLink.port(), chunkSize, 2);
    if (!onLoopback || !onSlowLink || !onFastLink)
        return 1;
    const qint64 peakKiB = statusKiB("VmHWM");

    const double gibs = double(loopbackSize) / double(gib);
    const double oursCpu = onLoopback->ours.cpuSeconds / gibs;
    const double curlCpu = onLoopback->curl.cpuSeconds / gibs;
    const double cpuRatio = oursCpu / curlCpu;
    const double overIdleMiB = (peakKiB - idleKiB) / 1024.0;
    if (chunkSize > 0)
        std::printf("bench_upload: resumable upload in requests of %lld MiB against curl -T, "
                    "same sink\n",
                    static_cast<long long>(chunkSize / mib));
    else
        std::printf("bench_upload: resumable upload, the whole bundle in one request, against "
                    "curl -T, same sink%s\n",
                    g_caFile.isEmpty() ? "" : ", TLS");
    std::printf("  CPU per GiB (loopback)       ours %8.2f s      curl %8.2f s      ratio %5.2f  "
                "(goal <= 1.50)  %s\n",
                oursCpu, curlCpu, cpuRatio, cpuRatio <= 1.5 ? "ok" : "MISSED");
    printThroughput("loopback", *onLoopback, loopbackSize, 0.8);
    printThroughput("100 Mbit/s, 40 ms RTT", *onSlowLink, slowSize, 0.98);
    printThroughput("1 Gbit/s, 10 ms RTT", *onFastLink, fastSize, 0.98);
    std::printf("  idle size          %8.1f MiB%s\n", idleKiB / 1024.0,
                peakReset ? "" : " (peak could not be reset: figure includes start-up)");
    std::printf("  peak over idle     %8.1f MiB  (goal < 64)     %s\n", overIdleMiB,
                overIdleMiB < 64 ? "ok" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--sink"))) {
        const qsizetype tls = arguments.indexOf(QStringLiteral("--tls"));
        if (tls > 0 && tls + 2 < arguments.size())
            return runSink(arguments.at(tls + 1), arguments.at(tls + 2));
        return runSink({}, {});
    }
    return runClient();
}
