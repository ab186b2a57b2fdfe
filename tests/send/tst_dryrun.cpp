// A send to any track Play holds for the app, and a dry run (the whole send, Play's own checks
// in place of the commit), through the real HTTP client against the fake Play: a dry run never
// commits, never leaves an edit open, and says on a row of its own what Play answered.
#include "aabbuilder.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "liveapp.h"
#include "releaserules.h"
#include "rowoperation.h"
#include "sendpipeline.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.dry");

QCoro::Task<QString> fixedToken() {
    co_return token;
}

QCoro::Task<void> keep(QCoro::Task<RowOperation::Outcome> task,
                       std::optional<RowOperation::Outcome> &outcome) {
    outcome = co_await std::move(task);
}

} // namespace

class TestDryRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rolloutTracks_data();
    void rolloutTracks();
    void sendLandsOnAnyTrack_data();
    void sendLandsOnAnyTrack();
    void trackTheAppLacksIsRefused();
    void dryRunEnds_data();
    void dryRunEnds();
    void dryRunCancelledLeavesNothing();

private:
    [[nodiscard]] BuildItem readyRow(const QString &track) const;
    [[nodiscard]] std::optional<RowOperation::Outcome> run(const BuildItem &row, bool validateOnly,
                                                           std::shared_ptr<Http::CancelToken> cancel = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
    QString m_file;
};

void TestDryRun::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Essai")}});
    m_play->addTrack(package, QStringLiteral("qa"));
    m_play->addTrack(package, QStringLiteral("wear:production"));
    m_play->setVersionCode(57);
    m_play->becomePlayForThisProcess();
    m_file = AabBuilder::writeBundle(m_dir->filePath(QStringLiteral("app.aab")), package, 57,
                                     QStringLiteral("1.0"));
    QVERIFY(!m_file.isEmpty());
}

void TestDryRun::cleanup() {
    m_play.reset();
    m_server.reset();
    m_dir.reset();
}

BuildItem TestDryRun::readyRow(const QString &track) const {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = package;
    row.versionCode = 57;
    row.filePath = m_file;
    row.track = track;
    row.date = BuildItem::nowToTheSecond();
    return row;
}

std::optional<RowOperation::Outcome> TestDryRun::run(const BuildItem &row, bool validateOnly,
                                                     std::shared_ptr<Http::CancelToken> cancel) {
    RowOperation::SendStart start;
    start.row = validateOnly ? SendPipeline::dryRunRow(row, row.track)
                             : SendPipeline::sendingRow(row, row.track);
    start.options = SendPipeline::optionsOf(start.row);
    start.options.validateOnly = validateOnly;
    auto starting = [start] { return start; };
    const SendPipeline::Observer observer;
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::send([] { return fixedToken(); }, starting,
                                           RowOperation::WriteRow::beforeToken, observer,
                                           std::move(cancel)),
                        outcome));
    return outcome;
}

// A staged rollout applies to the production track of each form factor, and to no other.
void TestDryRun::rolloutTracks_data() {
    QTest::addColumn<QString>("track");
    QTest::addColumn<bool>("takes");
    QTest::newRow("production") << "production" << true;
    QTest::newRow("wear production") << "wear:production" << true;
    QTest::newRow("automotive production") << "automotive:production" << true;
    QTest::newRow("beta") << "beta" << false;
    QTest::newRow("wear beta") << "wear:beta" << false;
    QTest::newRow("closed track named production-like") << "production2" << false;
    QTest::newRow("own track with a colon") << "Lot 2: production" << false;
    QTest::newRow("not a track") << "" << false;
}

void TestDryRun::rolloutTracks() {
    QFETCH(QString, track);
    QFETCH(bool, takes);
    QCOMPARE(ReleaseRules::takesRollout(track), takes);
    QCOMPARE(!ReleaseRules::rolloutTrackProblem(track).has_value(), takes);
}

void TestDryRun::sendLandsOnAnyTrack_data() {
    QTest::addColumn<QString>("track");
    QTest::newRow("closed-testing track") << "qa";
    QTest::newRow("wear production") << "wear:production";
}

// A send to a track of the app's own goes there, and is read back from there: the row is sent
// only once the track shows it.
void TestDryRun::sendLandsOnAnyTrack() {
    QFETCH(QString, track);
    const auto outcome = run(readyRow(track), false);
    QVERIFY(outcome);
    QCOMPARE(outcome->error, QString());
    QCOMPARE(outcome->end, RowOperation::End::done);
    QCOMPARE(outcome->row.status, BuildItem::Status::sent);
    QCOMPARE(outcome->row.track, track);
    QCOMPARE(liveapp::shapeOf(m_play->publishedTrack(package, track)),
             QStringLiteral("57:completed"));
    QCOMPARE(m_play->publishedTrack(package, QStringLiteral("production")), QJsonArray());
    QCOMPARE(m_play->openEdits(), 0);
}

// A track the app does not hold is refused by Play at the track step: nothing committed,
// nothing left open.
void TestDryRun::trackTheAppLacksIsRefused() {
    const auto outcome = run(readyRow(QStringLiteral("tv:production")), false);
    QVERIFY(outcome);
    QCOMPARE(outcome->end, RowOperation::End::failed);
    QCOMPARE(outcome->row.status, BuildItem::Status::failed);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
}

void TestDryRun::dryRunEnds_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("track");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("validations");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<int>("edits");
    QTest::addColumn<std::optional<Refusal>>("refusal");
    QTest::newRow("accepted") << "" << "production" << true << 1 << 1 << 1
                              << std::optional<Refusal>();
    QTest::newRow("accepted on wear") << "" << "wear:production" << true << 1 << 1 << 1
                                      << std::optional<Refusal>();
    QTest::newRow("validation refused: draft app")
        << "draft" << "beta" << false << 1 << 1 << 1 << std::optional<Refusal>(Refusal::draftApp);
    QTest::newRow("upload refused") << "upload" << "beta" << false << 0 << 1 << 1
                                    << std::optional<Refusal>(Refusal::permissionDenied);
    QTest::newRow("pre-flight: version code on Play")
        << "used" << "beta" << false << 0 << 0 << 1
        << std::optional<Refusal>(Refusal::versionCodeUsed);
    // Another program changed the app meanwhile: the whole dry run again, once, in a new edit.
    QTest::newRow("edit conflict at the validation")
        << "conflict" << "beta" << true << 2 << 2 << 2 << std::optional<Refusal>();
}

// However a dry run ends, nothing is committed, no edit stays open, no track changes, and its
// row of its own says what Play answered.
void TestDryRun::dryRunEnds() {
    QFETCH(QString, fault);
    QFETCH(QString, track);
    QFETCH(bool, accepted);
    QFETCH(int, validations);
    QFETCH(int, uploads);
    QFETCH(int, edits);
    QFETCH(std::optional<Refusal>, refusal);
    if (fault == QLatin1String("draft"))
        m_play->setDraftApp(package);
    if (fault == QLatin1String("upload"))
        m_play->setOverride(FakePlay::Step::upload,
                            FakePlay::refusal(FakePlay::Refusal::permissionDenied));
    if (fault == QLatin1String("used"))
        m_play->markVersionCodeUsed(package, 57);
    if (fault == QLatin1String("conflict"))
        m_play->failNext(FakePlay::Step::validate, 1,
                         FakePlay::refusal(FakePlay::Refusal::editConflict));

    const BuildItem source = readyRow(track);
    const auto outcome = run(source, true);
    QVERIFY(outcome);
    QVERIFY(outcome->keep);
    QCOMPARE(outcome->end, accepted ? RowOperation::End::done : RowOperation::End::failed);
    QCOMPARE(outcome->row.status, BuildItem::Status::validated);
    QVERIFY(outcome->row.id != source.id);
    QCOMPARE(outcome->row.track, track);
    QCOMPARE(outcome->row.refusal, refusal);
    QCOMPARE(outcome->row.detail.has_value(), !accepted);
    if (accepted)
        QCOMPARE(outcome->row.versionCode, std::optional<qint64>(57));
    QVERIFY(!SendPipeline::canSendAgain(outcome->row));
    QVERIFY(!SendPipeline::canVerify(outcome->row));

    QCOMPARE(m_play->requestCount(FakePlay::Step::validate), validations);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), uploads);
    QCOMPARE(m_play->requestCount(FakePlay::Step::insertEdit), edits);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(m_play->publishedTrack(package, track), QJsonArray());
}

// A dry run cancelled while Play checks it leaves no row and no edit open.
void TestDryRun::dryRunCancelledLeavesNothing() {
    m_play->setDelay(FakePlay::Step::validate, 30000);
    auto cancel = std::make_shared<Http::CancelToken>();
    std::optional<RowOperation::Outcome> outcome;
    RowOperation::SendStart start;
    start.row = SendPipeline::dryRunRow(readyRow(QStringLiteral("beta")), QStringLiteral("beta"));
    start.options = SendPipeline::optionsOf(start.row);
    start.options.validateOnly = true;
    auto starting = [start] { return start; };
    const SendPipeline::Observer observer;
    auto running = keep(RowOperation::send([] { return fixedToken(); }, starting,
                                           RowOperation::WriteRow::beforeToken, observer, cancel),
                        outcome);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::validate), 1, 10000);
    QVERIFY(!outcome);
    cancel->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    QCOMPARE(outcome->end, RowOperation::End::cancelled);
    QVERIFY(!outcome->keep);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
}

QTEST_GUILESS_MAIN(TestDryRun)
#include "tst_dryrun.moc"
