// Internal app sharing against the local Play: the bundle goes through the resumable upload to
// internalappsharing/<package>/artifacts/bundle, outside any edit, whatever its version code,
// and Play's link, certificate and SHA-256 come back; Play's refusals read as the others.

#include "fakeplay.h"
#include "fakeserver.h"
#include "playpublisher.h"
#include "publishtest.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using publishtest::await;

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.app");
constexpr qint64 chunk = 256 * 1024;

} // namespace

class TestInternalSharing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sharesOutsideAnyEdit();
    void eachUploadHasItsOwnLink();
    void cutUploadResumes();
    void refusalsOfPlay_data();
    void refusalsOfPlay();
    void cancelStopsTheUpload();

private:
    QString writeFile(qint64 size);
    [[nodiscard]] PlayPublisher publisher() const;

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_sha256;
};

void TestInternalSharing::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_play->becomePlayForThisProcess();
}

void TestInternalSharing::cleanup() {
    m_play.reset();
    m_server.reset();
    m_dir.reset();
}

QString TestInternalSharing::writeFile(qint64 size) {
    const QString path = m_dir->filePath(QStringLiteral("bundle.aab"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(generator.bounded(256));
    file.write(bytes);
    m_sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return path;
}

PlayPublisher TestInternalSharing::publisher() const {
    PlayPublisher publisher(token);
    publisher.retry = RetryPolicy{std::chrono::milliseconds(5), std::chrono::milliseconds(40),
                                  std::chrono::milliseconds(5000)};
    return publisher;
}

void TestInternalSharing::sharesOutsideAnyEdit() {
    const qint64 size = 3 * chunk + 77;
    const QString path = writeFile(size);
    // A version code Play already has does not matter here.
    m_play->markVersionCodeUsed(package, 42);
    qint64 shown = 0;
    const auto outcome = await(publisher().shareBundle(
        QUrl::fromLocalFile(path), package, [&shown](qint64 sent, qint64 total) {
            QVERIFY(sent <= total);
            shown = sent;
        }));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(shown, size);

    QCOMPARE(m_play->shares().size(), 1);
    const FakePlay::Share share = m_play->shares().at(0);
    QCOMPARE(share.size, size);
    QVERIFY(share.resumable);
    QCOMPARE(outcome.value->downloadUrl, share.downloadUrl);
    QCOMPARE(outcome.value->certificateFingerprint, FakePlay::sharingCertificate(package));
    // The file's own hash, not only what the fake computed.
    QCOMPARE(outcome.value->sha256.toLatin1(), m_sha256);

    QCOMPARE(m_play->requestCount(FakePlay::Step::shareBundle), 1);
    QVERIFY(m_play->edits().isEmpty());
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), 0);
    QVERIFY(m_play->uploads().isEmpty());
    const FakeRequest start = m_server->requests().at(0);
    QCOMPARE(start.method, QByteArray("POST"));
    QCOMPARE(start.target, QByteArray("/upload/androidpublisher/v3/applications/internalappsharing/"
                                      "com.example.app/artifacts/bundle?uploadType=resumable"));
    QCOMPARE(start.header("x-upload-content-length"), QByteArray::number(size));
}

void TestInternalSharing::eachUploadHasItsOwnLink() {
    const QString path = writeFile(1000);
    const auto first = await(publisher().shareBundle(QUrl::fromLocalFile(path), package));
    const auto second = await(publisher().shareBundle(QUrl::fromLocalFile(path), package));
    QVERIFY(first.value && second.value);
    QVERIFY(first.value->downloadUrl != second.value->downloadUrl);
    QCOMPARE(first.value->sha256, second.value->sha256);
}

void TestInternalSharing::cutUploadResumes() {
    const qint64 size = 4 * chunk + 5;
    const QString path = writeFile(size);
    m_play->cutUploadAt(chunk + 17, 1);
    PlayPublisher client = publisher();
    client.chunkSize = chunk;
    const auto outcome = await(client.shareBundle(QUrl::fromLocalFile(path), package));
    QVERIFY2(outcome.value, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(m_play->shares().size(), 1);
    QCOMPARE(m_play->shares().at(0).sha256, m_sha256);
    QCOMPARE(outcome.value->sha256.toLatin1(), m_sha256);
}

void TestInternalSharing::refusalsOfPlay_data() {
    QTest::addColumn<QString>("packageName");
    QTest::addColumn<std::optional<FakePlay::Refusal>>("refusal");
    QTest::addColumn<bool>("invalidBundle");
    QTest::addColumn<PlayPublisherError::Kind>("kind");
    QTest::addColumn<QString>("saying");

    QTest::newRow("app unknown") << QStringLiteral("com.example.other")
                                 << std::optional<FakePlay::Refusal>() << false
                                 << PlayPublisherError::Kind::packageNotFound
                                 << QStringLiteral("com.example.other");
    QTest::newRow("permission denied")
        << package << std::optional<FakePlay::Refusal>(FakePlay::Refusal::permissionDenied)
        << false << PlayPublisherError::Kind::permissionDenied << QStringLiteral("Play Console");
    QTest::newRow("bundle refused") << package << std::optional<FakePlay::Refusal>() << true
                                    << PlayPublisherError::Kind::api << QStringLiteral("HTTP 400");
}

void TestInternalSharing::refusalsOfPlay() {
    QFETCH(QString, packageName);
    QFETCH(std::optional<FakePlay::Refusal>, refusal);
    QFETCH(bool, invalidBundle);
    QFETCH(PlayPublisherError::Kind, kind);
    QFETCH(QString, saying);
    const QString path = writeFile(2000);
    if (refusal)
        m_play->failNext(FakePlay::Step::shareBundle, 1, FakePlay::refusal(*refusal));
    if (invalidBundle)
        m_play->setVersionCodeFunction([](const FakeRequest &) { return std::nullopt; });
    const auto outcome = await(publisher().shareBundle(QUrl::fromLocalFile(path), packageName));
    QVERIFY(!outcome.value);
    QCOMPARE(outcome.kind, kind);
    QVERIFY2(outcome.error->contains(saying), qPrintable(*outcome.error));
    QVERIFY(m_play->shares().isEmpty());
    if (invalidBundle)
        QCOMPARE(outcome.googleMessage, QStringLiteral("The Android App Bundle is invalid."));
}

void TestInternalSharing::cancelStopsTheUpload() {
    const QString path = writeFile(2 * chunk);
    // Play's answer would come long after any test's end: only the cancel ends the wait.
    m_play->setDelay(FakePlay::Step::uploadChunk, 600000);
    PlayPublisher client = publisher();
    client.cancel = std::make_shared<Http::CancelToken>();
    QTimer::singleShot(200, client.cancel.get(), &Http::CancelToken::cancel);
    const auto outcome = await(client.shareBundle(QUrl::fromLocalFile(path), package));
    QVERIFY(!outcome.value);
    QCOMPARE(*outcome.error, Http::Cancelled().description());
}

QTEST_GUILESS_MAIN(TestInternalSharing)
#include "tst_internalsharing.moc"
