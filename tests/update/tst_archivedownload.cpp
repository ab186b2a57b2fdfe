// Http::downloadToFile against the local fake server and local files.

#include "fakeserver.h"
#include "http.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result {
    std::optional<Http::FileDownload> download;
    QString error;
    QString kind; // transport, timedOut, cancelled, tooLarge, other
};

QCoro::Task<Result> fetch(QUrl url, Http::DownloadOptions options) {
    Result result;
    try {
        QCoro::Task<Http::FileDownload> downloading = Http::downloadToFile(url, options);
        result.download = co_await std::move(downloading);
    } catch (const Http::TimedOut &e) {
        result = {std::nullopt, e.description(), "timedOut"};
    } catch (const Http::TransportError &e) {
        result = {std::nullopt, e.description(), "transport"};
    } catch (const Http::Cancelled &e) {
        result = {std::nullopt, e.description(), "cancelled"};
    } catch (const Http::TooLarge &e) {
        result = {std::nullopt, e.description(), "tooLarge"};
    } catch (const Error &e) {
        result = {std::nullopt, e.description(), "other"};
    }
    co_return result;
}

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xFF);
    return bytes;
}

} // namespace

class TstArchiveDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void writesHashesAndReports_data();
    void writesHashesAndReports();
    void idleTimesOut();
    void cancelStopsAndRemoves();
    void tooLarge_data();
    void tooLarge();
    void errorStatusIsReturned();
    void missingLocalFile();
    void unwritableTarget();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    QString m_target;
};

void TstArchiveDownload::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_target = m_dir->filePath("update.zip");
}

void TstArchiveDownload::writesHashesAndReports_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("size");
    QTest::newRow("network, empty") << false << 0;
    QTest::newRow("network, 9 MiB") << false << (9 << 20) + 17;
    QTest::newRow("file, empty") << true << 0;
    QTest::newRow("file, 9 MiB") << true << (9 << 20) + 17;
}

void TstArchiveDownload::writesHashesAndReports() {
    QFETCH(bool, local);
    QFETCH(int, size);

    const QByteArray body = pattern(size);
    const QString source = m_dir->filePath("source.bin");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(body), body.size());
    file.close();
    FakeResponse response;
    response.bodyFile = source;
    m_server->route("GET", "/a.zip", [response](const FakeRequest &) { return response; });

    QList<QPair<qint64, qint64>> progress;
    Http::DownloadOptions options;
    options.filePath = m_target;
    options.onProgress = [&progress](qint64 received, qint64 total) {
        progress.append({received, total});
    };
    const QUrl url = local ? QUrl::fromLocalFile(source) : m_server->url("/a.zip");
    const Result result = QCoro::waitFor(fetch(url, options));

    QVERIFY2(result.download, qPrintable(result.error));
    QCOMPARE(result.download->size, size);
    QCOMPARE(result.download->sha256,
             QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QCOMPARE(result.download->status, local ? std::nullopt : std::optional<int>(200));
    QFile written(m_target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll() == body);
    if (size > 0) {
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qMakePair(qint64(size), qint64(size)));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first >= progress[i - 1].first);
    }
}

void TstArchiveDownload::idleTimesOut() {
    FakeResponse response;
    response.body = pattern(1000);
    response.stallAfterBytes = 10;
    m_server->route("GET", "/a.zip", [response](const FakeRequest &) { return response; });
    Http::DownloadOptions options;
    options.filePath = m_target;
    options.idleTimeoutSeconds = 1;

    QElapsedTimer timer;
    timer.start();
    const Result result = QCoro::waitFor(fetch(m_server->url("/a.zip"), options));

    QCOMPARE(result.kind, QString("timedOut"));
    QCOMPARE(result.error, QString("Délai d'attente dépassé"));
    QVERIFY(timer.elapsed() < 5000);
    QTRY_VERIFY(!QFile::exists(m_target));
}

void TstArchiveDownload::cancelStopsAndRemoves() {
    FakeResponse response;
    response.body = pattern(100000);
    response.throttleBytesPerSecond = 5000;
    m_server->route("GET", "/a.zip", [response](const FakeRequest &) { return response; });
    Http::DownloadOptions options;
    options.filePath = m_target;
    options.cancel = std::make_shared<Http::CancelToken>();
    QTimer::singleShot(300, options.cancel.get(), &Http::CancelToken::cancel);

    const Result result = QCoro::waitFor(fetch(m_server->url("/a.zip"), options));

    QCOMPARE(result.kind, QString("cancelled"));
    QCOMPARE(result.error, QString("Téléchargement annulé"));
    QTRY_VERIFY(!QFile::exists(m_target));
}

void TstArchiveDownload::tooLarge_data() {
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("announced"); // Content-Length given
    QTest::newRow("announced") << false << true;
    QTest::newRow("not announced") << false << false;
    QTest::newRow("local file") << true << true;
}

void TstArchiveDownload::tooLarge() {
    QFETCH(bool, local);
    QFETCH(bool, announced);
    const QString source = m_dir->filePath("source.bin");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(pattern(3 << 20)) == 3 << 20);
    file.close();
    FakeResponse response;
    response.bodyFile = source;
    if (!announced) // a body that runs until the connection closes
        response.headers = {{"Content-Length", ""}, {"Connection", "close"}};
    m_server->route("GET", "/a.zip", [response](const FakeRequest &) { return response; });
    Http::DownloadOptions options;
    options.filePath = m_target;
    options.maxBytes = 2 << 20;

    const Result result = QCoro::waitFor(
        fetch(local ? QUrl::fromLocalFile(source) : m_server->url("/a.zip"), options));

    QCOMPARE(result.kind, QString("tooLarge"));
    QCOMPARE(result.error, QString("Fichier trop volumineux (plus de 2 Mio)"));
    QTRY_VERIFY(!QFile::exists(m_target));
}

void TstArchiveDownload::errorStatusIsReturned() {
    m_server->route("GET", "/a.zip", [](const FakeRequest &) {
        return FakeResponse::text(404, "text/html", "<h1>404</h1>");
    });
    Http::DownloadOptions options;
    options.filePath = m_target;
    const Result result = QCoro::waitFor(fetch(m_server->url("/a.zip"), options));
    QVERIFY2(result.download, qPrintable(result.error));
    QCOMPARE(result.download->status, std::optional<int>(404));
    QCOMPARE(result.download->size, 12);
}

void TstArchiveDownload::missingLocalFile() {
    Http::DownloadOptions options;
    options.filePath = m_target;
    const Result result =
        QCoro::waitFor(fetch(QUrl::fromLocalFile(m_dir->filePath("none.zip")), options));
    QCOMPARE(result.kind, QString("transport"));
    QTRY_VERIFY(!QFile::exists(m_target));
}

void TstArchiveDownload::unwritableTarget() {
    m_server->route("GET", "/a.zip",
                    [](const FakeRequest &) { return FakeResponse::text(200, "x/y", "data"); });
    Http::DownloadOptions options;
    options.filePath = m_dir->filePath("no such folder/update.zip");
    const Result result = QCoro::waitFor(fetch(m_server->url("/a.zip"), options));
    QCOMPARE(result.kind, QString("other"));
    QVERIFY(!result.error.isEmpty());
}

QTEST_GUILESS_MAIN(TstArchiveDownload)
#include "tst_archivedownload.moc"
