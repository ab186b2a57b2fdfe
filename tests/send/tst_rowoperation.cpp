// One operation on a row (a send, a move of a release) through the real HTTP client against the
// fake Play: every way it ends leaves no edit open on Play, a cancel commits nothing, the
// read-back is strict, the answer to a refusal at the commit uploads nothing again, and a move's
// row is written before its first request.
#include "aabbuilder.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "http.h"
#include "liveapp.h"
#include "rowoperation.h"
#include "sendpipeline.h"
#include "trackmoves.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.row");
const QString production = QStringLiteral("production");

QCoro::Task<QString> fixedToken() {
    co_return token;
}

RowOperation::TokenSource tokens() {
    return [] { return fixedToken(); };
}

using liveapp::release;

FakeResponse trackAnswer(const QString &track, const QJsonArray &releases) {
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("track"), track}, {QStringLiteral("releases"), releases}});
}

QCoro::Task<void> keep(QCoro::Task<RowOperation::Outcome> task,
                       std::optional<RowOperation::Outcome> &outcome) {
    outcome = co_await std::move(task);
}

} // namespace

class TestRowOperation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyEndLeavesNoOpenEdit_data();
    void everyEndLeavesNoOpenEdit();
    void cancelDuringTheUploadCommitsNothing();
    void cancelDuringTheWarningsReadStopsAtOnce();
    void cancelDuringTheCommitOffersTheCheck();
    void warningReadsWaitNoLongerThanTheTitle();
    void sendReadBackIsStrict_data();
    void sendReadBackIsStrict();
    void answerToACommitRefusalUploadsNothingAgain_data();
    void answerToACommitRefusalUploadsNothingAgain();
    void moveTrackUpdateIsRetried_data();
    void moveTrackUpdateIsRetried();
    void moveReadBackIsStrict_data();
    void moveReadBackIsStrict();
    void moveRowIsWrittenBeforeTheFirstRequest();
    void moveRefusedBeforeAnyRequestLeavesNoRow();
    void verifyFindsAnInterruptedMove();

private:
    // The row as the window sends it: marked as sending, with its own options.
    [[nodiscard]] RowOperation::SendStart startOf(const BuildItem &before) const;
    [[nodiscard]] QCoro::Task<RowOperation::Outcome>
    sendRow(const BuildItem &before, std::shared_ptr<Http::CancelToken> cancel = {}) const;
    [[nodiscard]] BuildItem readyRow() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
    QString m_file;
};

void TestRowOperation::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Ligne")}});
    m_play->setVersionCode(57);
    m_play->becomePlayForThisProcess();
    m_file = AabBuilder::writeBundle(m_dir->filePath(QStringLiteral("app.aab")), package, 57,
                                     QStringLiteral("1.0"));
    QVERIFY(!m_file.isEmpty());
}

void TestRowOperation::cleanup() {
    m_play.reset();
    m_server.reset();
    m_dir.reset();
}

BuildItem TestRowOperation::readyRow() const {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = package;
    row.versionCode = 57;
    row.filePath = m_file;
    row.track = production;
    return row;
}

RowOperation::SendStart TestRowOperation::startOf(const BuildItem &before) const {
    RowOperation::SendStart start;
    start.row = SendPipeline::sendingRow(before, before.track);
    start.options = SendPipeline::optionsOf(start.row);
    start.options.reuseHeldBundle = SendPipeline::answersCommitRefusal(before);
    return start;
}

QCoro::Task<RowOperation::Outcome>
TestRowOperation::sendRow(const BuildItem &before,
                          std::shared_ptr<Http::CancelToken> cancel) const {
    const RowOperation::SendStart start = startOf(before);
    auto starting = [start] { return start; };
    const SendPipeline::Observer observer;
    return RowOperation::send(tokens(), starting, RowOperation::WriteRow::beforeToken, observer,
                              std::move(cancel));
}

void TestRowOperation::everyEndLeavesNoOpenEdit_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("end");
    QTest::addColumn<std::optional<Refusal>>("refusal");

    QTest::newRow("sent") << "" << int(RowOperation::End::done) << std::optional<Refusal>();
    QTest::newRow("upload refused")
        << "upload" << int(RowOperation::End::failed)
        << std::optional<Refusal>(Refusal::permissionDenied);
    QTest::newRow("track refused")
        << "track" << int(RowOperation::End::failed)
        << std::optional<Refusal>(Refusal::permissionDenied);
    QTest::newRow("commit refused: draft app")
        << "draft" << int(RowOperation::End::failed) << std::optional<Refusal>(Refusal::draftApp);
    QTest::newRow("pre-flight: version code on Play")
        << "used" << int(RowOperation::End::failed)
        << std::optional<Refusal>(Refusal::versionCodeUsed);
}

// Whatever ends the send, Play keeps no edit of it open: refusals at the upload, the track or
// the commit, and the pre-flight's, all delete theirs.
void TestRowOperation::everyEndLeavesNoOpenEdit() {
    QFETCH(QString, fault);
    QFETCH(int, end);
    QFETCH(std::optional<Refusal>, refusal);
    const FakeResponse refused = FakePlay::googleError(
        403, QStringLiteral("The caller does not have permission"), QStringLiteral("FORBIDDEN"));
    if (fault == QLatin1String("upload"))
        m_play->setOverride(FakePlay::Step::upload, refused);
    if (fault == QLatin1String("track"))
        m_play->setOverride(FakePlay::Step::assignTrack, refused);
    if (fault == QLatin1String("draft"))
        m_play->setDraftApp(package);
    if (fault == QLatin1String("used"))
        m_play->markVersionCodeUsed(package, 57);

    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(sendRow(readyRow()), outcome));
    QVERIFY(outcome);
    QCOMPARE(int(outcome->end), end);
    QVERIFY(outcome->keep);
    QCOMPARE(outcome->row.refusal, refusal);
    QCOMPARE(outcome->row.status, end == int(RowOperation::End::done) ? BuildItem::Status::sent
                                                                      : BuildItem::Status::failed);
    QVERIFY(!m_play->edits().isEmpty());
    QCOMPARE(m_play->openEdits(), 0);
}

// "Annuler" while the bundle goes up: the transfer stops at once (the fake would answer only
// after 30 s), the edit is deleted, nothing is committed, and the row is back to ready.
void TestRowOperation::cancelDuringTheUploadCommitsNothing() {
    m_play->setDelay(FakePlay::Step::uploadChunk, 30000);
    auto cancel = std::make_shared<Http::CancelToken>();
    std::optional<RowOperation::Outcome> outcome;
    auto running = keep(sendRow(readyRow(), cancel), outcome);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::uploadChunk), 1, 10000);
    QVERIFY(!outcome);
    cancel->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    QCOMPARE(outcome->end, RowOperation::End::cancelled);
    QCOMPARE(outcome->row.status, BuildItem::Status::ready);
    QCOMPARE(outcome->row.detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->requestCount(FakePlay::Step::deleteEdit), 1);
    QCOMPARE(m_play->openEdits(), 0);
}

// A track that keeps answering 503 is asked again after a wait; a cancel ends that wait at once.
void TestRowOperation::cancelDuringTheWarningsReadStopsAtOnce() {
    m_play->setOverride(FakePlay::Step::readTrack, FakePlay::htmlPage(503, 100));
    auto cancel = std::make_shared<Http::CancelToken>();
    std::optional<RowOperation::Outcome> outcome;
    auto running = keep(sendRow(readyRow(), cancel), outcome);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::readTrack), 1, 10000);
    cancel->cancel();
    QElapsedTimer waited;
    waited.start();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    // Ended by the cancel, not by the retries giving up.
    QCOMPARE(m_play->requestCount(FakePlay::Step::readTrack), 1);
    QCOMPARE(outcome->end, RowOperation::End::cancelled);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(m_play->openEdits(), 0);
}

// Once the commit has left, a cancel cannot call it back: the row says it may have gone and
// offers "Vérifier sur Google Play" with the version code Play gave.
void TestRowOperation::cancelDuringTheCommitOffersTheCheck() {
    m_play->setDelay(FakePlay::Step::commit, 30000);
    auto cancel = std::make_shared<Http::CancelToken>();
    std::optional<RowOperation::Outcome> outcome;
    auto running = keep(sendRow(readyRow(), cancel), outcome);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::commit), 1, 10000);
    cancel->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    QCOMPARE(outcome->end, RowOperation::End::failed);
    QCOMPARE(outcome->row.status, BuildItem::Status::failed);
    QCOMPARE(outcome->row.refusal, std::optional<Refusal>(Refusal::commitUnconfirmed));
    QCOMPARE(outcome->row.versionCode, std::optional<qint64>(57));
    QVERIFY(outcome->row.detail->contains(QStringLiteral("peut-être partie")));
    QVERIFY(SendPipeline::canVerify(outcome->row));
}

// The track read behind a warning gives up as soon as the title would: five 503 answers in a
// row cannot hold the upload back for all of them (with the send's full bound it waited for
// every one, and much longer when Play stayed busy).
void TestRowOperation::warningReadsWaitNoLongerThanTheTitle() {
    m_play->failNext(FakePlay::Step::readTrack, 5, FakePlay::htmlPage(503, 100));
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(sendRow(readyRow()), outcome));
    QVERIFY(outcome);
    QCOMPARE(outcome->end, RowOperation::End::done);
    int readsBeforeUpload = 0;
    for (const FakeRequest &request : m_server->requests()) {
        if (request.target.contains("/upload/"))
            break;
        if (request.method == "GET" && request.target.contains("/tracks/"))
            ++readsBeforeUpload;
    }
    QVERIFY2(readsBeforeUpload >= 2 && readsBeforeUpload <= 4,
             qPrintable(QString::number(readsBeforeUpload)));
}

void TestRowOperation::sendReadBackIsStrict_data() {
    QTest::addColumn<double>("rollout");
    QTest::addColumn<QJsonArray>("readBack");
    QTest::addColumn<bool>("done");

    QTest::newRow("completed as asked")
        << 100.0 << QJsonArray{release(57, QStringLiteral("completed"))} << true;
    QTest::newRow("draft") << 100.0 << QJsonArray{release(57, QStringLiteral("draft"))} << false;
    QTest::newRow("halted") << 100.0 << QJsonArray{release(57, QStringLiteral("halted"), 0.1)}
                            << false;
    QTest::newRow("unknown status")
        << 100.0 << QJsonArray{release(57, QStringLiteral("statusUnspecified"))} << false;
    QTest::newRow("rollout at the share asked")
        << 20.0 << QJsonArray{release(57, QStringLiteral("inProgress"), 0.2)} << true;
    QTest::newRow("rollout at another share")
        << 20.0 << QJsonArray{release(57, QStringLiteral("inProgress"), 0.5)} << false;
    QTest::newRow("fraction 2.0 is unreadable")
        << 20.0 << QJsonArray{release(57, QStringLiteral("inProgress"), 2.0)} << false;
    QTest::newRow("fraction -0.5 is unreadable")
        << 20.0 << QJsonArray{release(57, QStringLiteral("inProgress"), -0.5)} << false;
}

// The send is done only when the track read back holds its release in the status asked.
void TestRowOperation::sendReadBackIsStrict() {
    QFETCH(double, rollout);
    QFETCH(QJsonArray, readBack);
    QFETCH(bool, done);
    BuildItem row = readyRow();
    if (rollout < 100)
        row.rolloutPercent = rollout;
    // The track read before the upload is Play's own; the read-back gets the answer of the case.
    m_play->setDelay(FakePlay::Step::uploadChunk, 200);
    std::optional<RowOperation::Outcome> outcome;
    auto running = keep(sendRow(row), outcome);
    QTRY_COMPARE_WITH_TIMEOUT(m_play->requestCount(FakePlay::Step::uploadChunk), 1, 10000);
    m_play->setOverride(FakePlay::Step::readTrack, trackAnswer(production, readBack));
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 1);
    if (done) {
        QCOMPARE(outcome->end, RowOperation::End::done);
        QCOMPARE(outcome->row.status, BuildItem::Status::sent);
    } else {
        QCOMPARE(outcome->end, RowOperation::End::failed);
        QCOMPARE(outcome->row.refusal, std::optional<Refusal>(Refusal::notConfirmed));
        QVERIFY(SendPipeline::canVerify(outcome->row));
    }
    QCOMPARE(m_play->openEdits(), 0);
}

void TestRowOperation::answerToACommitRefusalUploadsNothingAgain_data() {
    QTest::addColumn<QString>("refusal");
    QTest::newRow("draft app: sent as a draft") << "draft";
    QTest::newRow("review by hand: committed without review") << "review";
}

// "Envoyer en brouillon" and "Valider sans examen" put the bundle Play kept from the refused
// send on the track: one upload in all.
void TestRowOperation::answerToACommitRefusalUploadsNothingAgain() {
    QFETCH(QString, refusal);
    if (refusal == QLatin1String("draft"))
        m_play->setDraftApp(package);
    else
        m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
    std::optional<RowOperation::Outcome> first;
    QCoro::waitFor(keep(sendRow(readyRow()), first));
    QVERIFY(first);
    QCOMPARE(first->end, RowOperation::End::failed);
    const SendPipeline::Action action = SendPipeline::actionFor(first->row);
    QVERIFY(action == SendPipeline::Action::sendAsDraft ||
            action == SendPipeline::Action::commitWithoutReview);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 1);

    std::optional<RowOperation::Outcome> again;
    QCoro::waitFor(keep(sendRow(SendPipeline::withActionChoice(first->row, action)), again));
    QVERIFY(again);
    QVERIFY2(again->end == RowOperation::End::done, qPrintable(again->error));
    QCOMPARE(again->row.versionCode, std::optional<qint64>(57));
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::uploadChunk), 1);
    QCOMPARE(m_play->publishedTrack(package, production).size(), 1);
    QCOMPARE(m_play->openEdits(), 0);

    // A plain "Réessayer" of a row refused otherwise still uploads: nothing is held then.
    QVERIFY(!SendPipeline::answersCommitRefusal(readyRow()));
}

void TestRowOperation::moveTrackUpdateIsRetried_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("drop");
    for (const bool drop : {false, true}) {
        const char *how = drop ? "dropped connection" : "503";
        QTest::addRow("rollout after %s", how) << int(TrackMoves::Kind::rollout) << drop;
        QTest::addRow("halt after %s", how) << int(TrackMoves::Kind::halt) << drop;
        QTest::addRow("promote after %s", how) << int(TrackMoves::Kind::promote) << drop;
    }
}

// Putting the same releases on a track twice leaves it as once: a passing failure of that
// request is retried, and the move goes through.
void TestRowOperation::moveTrackUpdateIsRetried() {
    QFETCH(int, kind);
    QFETCH(bool, drop);
    m_play->setPublishedTrack(package, production, liveapp::rollingOut());
    FakeResponse fault = FakePlay::htmlPage(503, 100);
    if (drop) {
        fault = FakeResponse::text(200, {}, {});
        fault.dropConnection = true;
    }
    m_play->failNext(FakePlay::Step::assignTrack, 1, fault);
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind(kind);
    move.packageName = package;
    move.track = kind == int(TrackMoves::Kind::promote) ? QStringLiteral("alpha") : production;
    move.percent = kind == int(TrackMoves::Kind::rollout) ? 50 : 100;
    move.versionCode = kind == int(TrackMoves::Kind::promote) ? 42 : 0;
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::move(tokens(), move, {}, {}, {}), outcome));
    QVERIFY(outcome);
    QVERIFY2(outcome->end == RowOperation::End::done, qPrintable(outcome->error));
    QCOMPARE(m_play->requestCount(FakePlay::Step::assignTrack), 2);
    QCOMPARE(m_play->openEdits(), 0);
}

void TestRowOperation::moveReadBackIsStrict_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QJsonArray>("readBack");
    QTest::addColumn<bool>("done");

    QTest::newRow("rollout at the share asked")
        << int(TrackMoves::Kind::rollout) << 50.0
        << QJsonArray{release(41, QStringLiteral("completed")),
                      release(42, QStringLiteral("inProgress"), 0.5)}
        << true;
    QTest::newRow("rollout showing another share")
        << int(TrackMoves::Kind::rollout) << 50.0
        << QJsonArray{release(41, QStringLiteral("completed")),
                      release(42, QStringLiteral("inProgress"), 0.2)}
        << false;
    QTest::newRow("complete showing a draft")
        << int(TrackMoves::Kind::complete) << 100.0
        << QJsonArray{release(42, QStringLiteral("draft"))} << false;
    QTest::newRow("complete showing an unknown status")
        << int(TrackMoves::Kind::complete) << 100.0
        << QJsonArray{release(42, QStringLiteral("statusUnspecified"))} << false;
    QTest::newRow("halt showing it still rolling out")
        << int(TrackMoves::Kind::halt) << 100.0
        << QJsonArray{release(42, QStringLiteral("inProgress"), 0.1)} << false;
    QTest::newRow("halt as asked")
        << int(TrackMoves::Kind::halt) << 100.0
        << QJsonArray{release(42, QStringLiteral("halted"), 0.1)} << true;
}

void TestRowOperation::moveReadBackIsStrict() {
    QFETCH(int, kind);
    QFETCH(double, percent);
    QFETCH(QJsonArray, readBack);
    QFETCH(bool, done);
    m_play->setPublishedTrack(package, production, liveapp::rollingOut());
    // A move reads its tracks as a list; only the read-back reads the one track.
    m_play->setOverride(FakePlay::Step::readTrack, trackAnswer(production, readBack));
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind(kind);
    move.packageName = package;
    move.track = production;
    move.percent = percent;
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::move(tokens(), move, {}, {}, {}), outcome));
    QVERIFY(outcome);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 1);
    if (done) {
        QCOMPARE(outcome->end, RowOperation::End::done);
        QCOMPARE(outcome->row.status, BuildItem::Status::sent);
    } else {
        QCOMPARE(outcome->end, RowOperation::End::failed);
        QCOMPARE(outcome->row.refusal, std::optional<Refusal>(Refusal::notConfirmed));
        QCOMPARE(outcome->row.versionCode, std::optional<qint64>(42));
        QVERIFY(SendPipeline::canVerify(outcome->row));
    }
    QCOMPARE(m_play->openEdits(), 0);
}

// The move's row reaches the history before Play is asked anything, and again with the version
// code as soon as the track is read: a move cut off after the commit can then be checked.
void TestRowOperation::moveRowIsWrittenBeforeTheFirstRequest() {
    m_play->setPublishedTrack(package, production, liveapp::rollingOut());
    QList<BuildItem> written;
    QList<qsizetype> requestsWhenWritten;
    RowOperation::Hooks hooks;
    hooks.write = [&](const BuildItem &row) {
        written.append(row);
        requestsWhenWritten.append(m_server->requests().size());
    };
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::rollout;
    move.packageName = package;
    move.track = production;
    move.percent = 50;
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::move(tokens(), move, {}, {}, hooks), outcome));
    QVERIFY(outcome);
    QCOMPARE(outcome->end, RowOperation::End::done);
    QCOMPARE(written.size(), 2);
    QCOMPARE(requestsWhenWritten.first(), 0);
    QCOMPARE(written.at(0).status, BuildItem::Status::uploading);
    QCOMPARE(written.at(0).move, std::optional<QString>(QStringLiteral("rollout")));
    QCOMPARE(written.at(1).versionCode, std::optional<qint64>(42));
    QCOMPARE(written.at(1).id, written.at(0).id);
    QCOMPARE(outcome->row.id, written.at(0).id);
    QCOMPARE(outcome->row.status, BuildItem::Status::sent);
    // Cut off after the commit, the written row comes back interrupted and can be checked.
    BuildItem cut = written.at(1);
    cut.markInterrupted();
    QVERIFY(SendPipeline::canVerify(cut));
}

void TestRowOperation::moveRefusedBeforeAnyRequestLeavesNoRow() {
    bool written = false;
    RowOperation::Hooks hooks;
    hooks.write = [&written](const BuildItem &) { written = true; };
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::rollout;
    move.packageName = package;
    move.track = production;
    move.percent = 0;
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::move(tokens(), move, {}, {}, hooks), outcome));
    QVERIFY(outcome);
    QCOMPARE(outcome->end, RowOperation::End::failed);
    QVERIFY(!outcome->keep);
    QVERIFY(!written);
    QVERIFY(m_server->requests().isEmpty());
}

// "Vérifier sur Google Play" on a move cut off after its commit: the track shows the move made.
void TestRowOperation::verifyFindsAnInterruptedMove() {
    m_play->setPublishedTrack(package, production,
                              QJsonArray{release(41, QStringLiteral("completed")),
                                         release(42, QStringLiteral("inProgress"), 0.5)});
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::rollout;
    move.packageName = package;
    move.track = production;
    move.percent = 50;
    move.versionCode = 42;
    BuildItem row = TrackMoves::doneRow(move, {});
    row.markInterrupted();
    QVERIFY(SendPipeline::canVerify(row));
    std::optional<RowOperation::Outcome> outcome;
    QCoro::waitFor(keep(RowOperation::verify(tokens(), row), outcome));
    QVERIFY(outcome);
    QCOMPARE(outcome->row.status, BuildItem::Status::sent);
    QVERIFY(outcome->row.detail->startsWith(QStringLiteral("Déploiement")));

    // At another share than the move asked, it is not there.
    m_play->setPublishedTrack(package, production, liveapp::rollingOut());
    QCoro::waitFor(keep(RowOperation::verify(tokens(), row), outcome));
    QCOMPARE(outcome->row.status, BuildItem::Status::failed);
    QCOMPARE(outcome->row.refusal, std::optional<Refusal>(Refusal::notOnTrack));
    QCOMPARE(m_play->openEdits(), 0);
}

QTEST_GUILESS_MAIN(TestRowOperation)
#include "tst_rowoperation.moc"
