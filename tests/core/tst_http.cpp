#include "fakeserver.h"
#include "http.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

template <typename T> struct Outcome {
    std::optional<T> value;
    bool transportError = false;
    QString error; // description of whatever was thrown
};

// Drives a coroutine that may throw to its end and keeps what it gave or threw.
template <typename T> Outcome<T> outcomeOf(std::function<QCoro::Task<T>()> start) {
    Outcome<T> outcome;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            outcome.value = co_await start();
        } catch (const Http::TransportError &e) {
            outcome.transportError = true;
            outcome.error = e.description();
        } catch (const Error &e) {
            outcome.error = e.description();
        }
    };
    QCoro::waitFor(wrapper());
    return outcome;
}

// Bytes that differ from block to block, so that a lost, repeated or reordered block shows.
QByteArray patternBlock(qint64 index, qint64 size) {
    QByteArray block(size, Qt::Uninitialized);
    char *bytes = block.data();
    quint64 state = 0x9E3779B97F4A7C15ull * quint64(index + 1);
    for (qint64 i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = char(state);
    }
    return block;
}

QByteArray writePatternFile(const QString &path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 blockSize = 1024 * 1024;
    QList<QByteArray> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.append(patternBlock(i, blockSize));
    for (qint64 offset = 0, index = 0; offset < size; offset += blockSize, ++index) {
        QByteArray block = blocks[index % blocks.size()];
        // The block's number at its start makes every block unique.
        const QByteArray number = QByteArray::number(index).rightJustified(12, '0');
        block.replace(0, number.size(), number);
        block.truncate(qMin(blockSize, size - offset));
        file.write(block);
        hash.addData(block);
    }
    return hash.result().toHex();
}

qint64 statusKiB(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes: nothing listens there
}

QStringList leftoverDownloads() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vantrove-download-*")}, QDir::Files);
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersOfAnyStatusAreReturned_data();
    void answersOfAnyStatusAreReturned();
    void requestCarriesMethodHeadersAndBody();
    void transportFailuresAreThrown_data();
    void transportFailuresAreThrown();
    void slowButSteadyAnswerIsNotIdle();
    void concurrentRequests();
    void uploadStreamsLargeFile();
    void uploadOfMissingFileThrows();
    void downloadLandsInTemporaryFile();
    void downloadFailureLeavesNoFile();
    void bodyCutShortIsATransportFailure_data();
    void bodyCutShortIsATransportFailure();
};

void TestHttp::answersOfAnyStatusAreReturned_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200") << 200 << QByteArray(R"({"ok":true})");
    QTest::newRow("204 empty") << 204 << QByteArray();
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"invalid_grant"})");
    QTest::newRow("404") << 404 << QByteArray("<html>not here</html>");
    QTest::newRow("500") << 500 << QByteArray("boom");
    QTest::newRow("503") << 503 << QByteArray("later");
}

void TestHttp::answersOfAnyStatusAreReturned() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/thing"), [&](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(status, "text/x-test", body);
        response.headers.append({QByteArray("X-Answer"), QByteArray("yes")});
        return response;
    });

    const auto outcome = outcomeOf<Http::Response>(
        [&] { return Http::data(Http::makeRequest(server.url(QStringLiteral("/thing")))); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(status));
    QCOMPARE(outcome.value->body, body);
    bool found = false;
    for (const auto &[name, value] : outcome.value->headers) {
        if (name.compare("x-answer", Qt::CaseInsensitive) == 0) {
            QCOMPARE(value, QByteArray("yes"));
            found = true;
        }
    }
    QVERIFY(found);
}

void TestHttp::requestCarriesMethodHeadersAndBody() {
    FakeServer server;
    QVERIFY(server.listen());

    QNetworkRequest request =
        Http::makeRequest(server.url(QStringLiteral("/edit?x=1&y=a%20b")), 120);
    QCOMPARE(request.transferTimeout(), 120000);
    request.setRawHeader("Authorization", "Bearer t0k3n");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QByteArray body = R"({"track":"internal"})";

    const auto outcome =
        outcomeOf<Http::Response>([&] { return Http::data(request, "PATCH", body); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(404)); // the default fallback

    QCOMPARE(server.requests().size(), 1);
    const FakeRequest received = server.requests().first();
    QCOMPARE(received.method, QByteArray("PATCH"));
    QCOMPARE(received.path, QStringLiteral("/edit"));
    QCOMPARE(received.query.queryItemValue(QStringLiteral("y"), QUrl::FullyDecoded),
             QStringLiteral("a b"));
    QCOMPARE(received.header("authorization"), QByteArray("Bearer t0k3n"));
    QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(received.body, body);
}

void TestHttp::transportFailuresAreThrown_data() {
    QTest::addColumn<QString>("kind");

    QTest::newRow("refused connection") << QStringLiteral("refused");
    QTest::newRow("unknown host") << QStringLiteral("unknown host");
    QTest::newRow("idle before any answer") << QStringLiteral("stall");
    QTest::newRow("idle in the middle of the body") << QStringLiteral("stall after bytes");
    QTest::newRow("connection dropped") << QStringLiteral("drop");
}

void TestHttp::transportFailuresAreThrown() {
    QFETCH(QString, kind);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/"), [&](const FakeRequest &) {
        FakeResponse response;
        response.body = QByteArray(4096, 'x');
        response.stall = kind == QLatin1String("stall");
        response.stallAfterBytes = kind == QLatin1String("stall after bytes") ? 100 : -1;
        response.dropConnection = kind == QLatin1String("drop");
        return response;
    });

    QUrl url = server.url();
    if (kind == QLatin1String("refused"))
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()));
    else if (kind == QLatin1String("unknown host"))
        url = QUrl(QStringLiteral("http://nonexistent.invalid/"));

    const auto outcome =
        outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url, 1)); });
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transportError);
    QVERIFY(!outcome.error.trimmed().isEmpty());
}

void TestHttp::slowButSteadyAnswerIsNotIdle() {
    FakeServer server;
    QVERIFY(server.listen());
    const QByteArray body = patternBlock(3, 24 * 1024);
    server.route("GET", QStringLiteral("/slow"), [&](const FakeRequest &) {
        FakeResponse response;
        response.body = body;
        response.throttleBytesPerSecond = 10 * 1024; // about 2.4 s in all, never 1 s idle
        return response;
    });

    const auto outcome = outcomeOf<Http::Response>(
        [&] { return Http::data(Http::makeRequest(server.url(QStringLiteral("/slow")), 1)); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(200));
    QCOMPARE(outcome.value->body, body);
}

void TestHttp::concurrentRequests() {
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/late"), [](const FakeRequest &) {
        FakeResponse response = FakeResponse::text(200, "text/plain", "late");
        response.delayMs = 300;
        return response;
    });
    server.route("GET", QStringLiteral("/soon"),
                 [](const FakeRequest &) { return FakeResponse::text(200, "text/plain", "soon"); });

    QStringList finished;
    QByteArray lateBody;
    QByteArray soonBody;
    auto both = [&]() -> QCoro::Task<void> {
        auto one = [&]() -> QCoro::Task<void> {
            lateBody =
                (co_await Http::data(Http::makeRequest(server.url(QStringLiteral("/late"))))).body;
            finished.append(QStringLiteral("late"));
        };
        auto two = [&]() -> QCoro::Task<void> {
            soonBody =
                (co_await Http::data(Http::makeRequest(server.url(QStringLiteral("/soon"))))).body;
            finished.append(QStringLiteral("soon"));
        };
        auto first = one();
        auto second = two();
        co_await first;
        co_await second;
    };
    QCoro::waitFor(both());
    QCOMPARE(lateBody, QByteArray("late"));
    QCOMPARE(soonBody, QByteArray("soon"));
    // The quick answer was not held behind the slow one.
    QCOMPARE(finished, QStringList({QStringLiteral("soon"), QStringLiteral("late")}));
}

void TestHttp::uploadStreamsLargeFile() {
    constexpr qint64 size = 256ll * 1024 * 1024 + 12345;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.aab"));
    const QByteArray expectedSha = writePatternFile(path, size);
    QCOMPARE(QFileInfo(path).size(), size);

    FakeServer server;
    server.setBodyLimit(0); // the server shares this process: it must not keep the body either
    QVERIFY(server.listen());
    server.route("POST", QStringLiteral("/upload"), [](const FakeRequest &request) {
        return FakeResponse::json(200, QJsonObject{{QStringLiteral("size"), request.bodySize}});
    });

    qint64 lastSent = -1;
    qint64 lastTotal = -1;
    bool monotonic = true;
    QNetworkRequest request = Http::makeRequest(server.url(QStringLiteral("/upload")), 600);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));

    const qint64 rssBefore = statusKiB("VmRSS");
    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::upload(request, "POST", path, [&](qint64 sent, qint64 total) {
            monotonic = monotonic && sent >= lastSent;
            lastSent = sent;
            lastTotal = total;
        });
    });
    const qint64 peakAfter = statusKiB("VmHWM");

    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(200));
    QCOMPARE(server.requests().size(), 1);
    const FakeRequest received = server.requests().first();
    QCOMPARE(received.header("content-length"), QByteArray::number(size));
    QCOMPARE(received.bodySize, size);
    QCOMPARE(received.bodySha256, expectedSha);
    QVERIFY(monotonic);
    QCOMPARE(lastSent, size);
    QCOMPARE(lastTotal, size);

    QVERIFY(rssBefore > 0 && peakAfter > 0);
    const qint64 growthMiB = (peakAfter - rssBefore) / 1024;
    QVERIFY2(growthMiB < 64, qPrintable(QStringLiteral("memory grew by %1 MiB").arg(growthMiB)));
}

void TestHttp::uploadOfMissingFileThrows() {
    FakeServer server;
    QVERIFY(server.listen());
    QTemporaryDir dir;
    const auto outcome = outcomeOf<Http::Response>([&] {
        return Http::upload(Http::makeRequest(server.url()), "PUT",
                            dir.filePath(QStringLiteral("gone.aab")));
    });
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transportError);
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(server.requests().isEmpty());
}

void TestHttp::downloadLandsInTemporaryFile() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("archive.zip"));
    const QByteArray expectedSha = writePatternFile(source, 5 * 1024 * 1024 + 7);

    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/archive.zip"), [&](const FakeRequest &) {
        FakeResponse response;
        response.bodyFile = source;
        return response;
    });

    const auto outcome = outcomeOf<Http::Download>(
        [&] { return Http::download(server.url(QStringLiteral("/archive.zip"))); });
    QVERIFY2(outcome.value, qPrintable(outcome.error));
    QCOMPARE(outcome.value->status, std::optional<int>(200));
    QFile landed(outcome.value->filePath);
    QVERIFY(landed.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QVERIFY(hash.addData(&landed));
    QCOMPARE(hash.result().toHex(), expectedSha);
    landed.remove();

    // An error status is an answer too: its body is kept like any other.
    const auto missing = outcomeOf<Http::Download>(
        [&] { return Http::download(server.url(QStringLiteral("/nothing.zip"))); });
    QVERIFY2(missing.value, qPrintable(missing.error));
    QCOMPARE(missing.value->status, std::optional<int>(404));
    QFile notFound(missing.value->filePath);
    QVERIFY(notFound.open(QIODevice::ReadOnly));
    QCOMPARE(notFound.readAll(), QByteArray("Not found\n"));
    notFound.remove();
}

void TestHttp::downloadFailureLeavesNoFile() {
    FakeServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/cut.zip"), [](const FakeRequest &) {
        FakeResponse response;
        response.body = QByteArray(100000, 'z');
        response.stallAfterBytes = 5000;
        return response;
    });
    const QStringList before = leftoverDownloads();

    // The default idle time-out is a minute; the server cutting the connection ends it sooner.
    QTimer::singleShot(500, &server, [&] { server.close(); });
    const auto outcome = outcomeOf<Http::Download>(
        [&] { return Http::download(server.url(QStringLiteral("/cut.zip"))); });
    QVERIFY(!outcome.value);
    QVERIFY(outcome.transportError);
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(leftoverDownloads(), before);
}

// A server that announces 100000 bytes, sends 5000 and then ends the connection, by a reset or
// by a plain close: the answer did not arrive, whichever way the client reads it.
void TestHttp::bodyCutShortIsATransportFailure_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reset");
    for (const char *how : {"data", "download", "downloadToFile"}) {
        QTest::addRow("%s, reset", how) << QString::fromLatin1(how) << true;
        QTest::addRow("%s, close", how) << QString::fromLatin1(how) << false;
    }
}

void TestHttp::bodyCutShortIsATransportFailure() {
    QFETCH(QString, how);
    QFETCH(bool, reset);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, reset] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reset] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: 100000\r\n\r\n" +
                          QByteArray(5000, 'z'));
            QTimer::singleShot(200, socket, [socket, reset] {
                if (reset)
                    socket->abort();
                else
                    socket->disconnectFromHost();
            });
        });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/cut.bin").arg(server.serverPort()));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("cut.bin"));
    const QStringList before = leftoverDownloads();

    bool transport = false;
    bool succeeded = false;
    if (how == QLatin1String("data")) {
        const auto outcome =
            outcomeOf<Http::Response>([&] { return Http::data(Http::makeRequest(url)); });
        transport = outcome.transportError;
        succeeded = outcome.value.has_value();
    } else if (how == QLatin1String("download")) {
        const auto outcome = outcomeOf<Http::Download>([&] { return Http::download(url); });
        transport = outcome.transportError;
        succeeded = outcome.value.has_value();
    } else {
        Http::DownloadOptions options;
        options.filePath = target;
        const auto outcome =
            outcomeOf<Http::FileDownload>([&] { return Http::downloadToFile(url, options); });
        transport = outcome.transportError;
        succeeded = outcome.value.has_value();
    }
    QVERIFY(!succeeded);
    QVERIFY(transport);
    QCOMPARE(leftoverDownloads(), before);
    QVERIFY(!QFile::exists(target));
}

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
