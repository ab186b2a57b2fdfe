// An app's tracks read from Play, and the moves of a release already there (rollout, complete,
// halt, resume, promote), through the real HTTP client against the fake Play: what each move
// leaves on Play, what it refuses before asking anything, and how the history keeps it.
#include "fakeplay.h"
#include "fakeserver.h"
#include "liveapp.h"
#include "playpublisher.h"
#include "publishtest.h"
#include "releaserules.h"
#include "sendpipeline.h"
#include "trackmoves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(TrackMoves::Move)

namespace {

const QString token = QStringLiteral("ya29.test-access-token");
const QString package = QStringLiteral("com.example.live");
const QString production = QStringLiteral("production");

using publishtest::await;

using liveapp::release;
using liveapp::shapeOf;

TrackMoves::Move moveOf(TrackMoves::Kind kind, const QString &track, double percent = 100) {
    TrackMoves::Move move;
    move.kind = kind;
    move.packageName = package;
    move.track = track;
    move.percent = percent;
    return move;
}

TrackMoves::Move promotion(qint64 code, const QString &track, double percent = 100) {
    TrackMoves::Move move = moveOf(TrackMoves::Kind::promote, track, percent);
    move.versionCode = code;
    return move;
}

} // namespace

class TestTrackMoves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsEveryTrackAndDeletesItsEdit();
    void moveChangesOnlyTheSendItMoved_data();
    void moveChangesOnlyTheSendItMoved();
    void listingThatFailsStillDeletesTheEdit();
    void appWithoutTracksReadsAsNoTracks();
    void movesLeavePlayAsExpected_data();
    void movesLeavePlayAsExpected();
    void refusedMovesCommitNothing_data();
    void refusedMovesCommitNothing();
    void playsRefusalKeepsGooglesWords();
    void reviewChoiceIsTheApps();
    void readBackThatDoesNotShowTheMoveIsUnconfirmed();
    void promotionCarriesNotesAndPriority();
    void sendCarriesUpdatePriority();
    void reviewChoiceOfHistory_data();
    void reviewChoiceOfHistory();
    void moveRowsKeepTheirKeysAndOthers();

private:
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
};

void TestTrackMoves::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    // Live on production: 41 for everyone but the 10 % who get 42; beta has 42.
    liveapp::seed(*m_play, package);
    m_play->setPublishedTrack(package, QStringLiteral("beta"),
                              QJsonArray{release(42, QStringLiteral("completed"))});
    m_play->becomePlayForThisProcess();
}

void TestTrackMoves::cleanup() {
    m_play.reset();
    m_server.reset();
}

void TestTrackMoves::listsEveryTrackAndDeletesItsEdit() {
    QJsonObject noted = release(42, QStringLiteral("inProgress"), 0.1);
    noted.insert(QStringLiteral("inAppUpdatePriority"), 4);
    noted.insert(QStringLiteral("releaseNotes"),
                 QJsonArray{QJsonObject{{QStringLiteral("language"), QStringLiteral("fr-FR")},
                                        {QStringLiteral("text"), QStringLiteral("Nouveautés")}}});
    m_play->setPublishedTrack(package, production,
                              QJsonArray{release(41, QStringLiteral("completed")), noted});
    // A track the developer made, beside the four standard ones.
    m_play->setPublishedTrack(package, QStringLiteral("qa-team"),
                              QJsonArray{release(43, QStringLiteral("draft"))});

    const PlayPublisher publisher(token);
    const auto listed = await(publisher.listTracks(package));
    QVERIFY2(listed.value, qPrintable(listed.error.value_or(QString())));
    QStringList names;
    for (const AppTrack &track : *listed.value)
        names.append(track.track);
    QCOMPARE(names, (QStringList{QStringLiteral("internal"), QStringLiteral("alpha"),
                                 QStringLiteral("beta"), production, QStringLiteral("qa-team")}));
    const AppTrack &live = listed.value->at(3);
    QCOMPARE(live.releases.size(), 2);
    QCOMPARE(live.releases.at(0).versionCodes, QList<qint64>{41});
    QCOMPARE(live.releases.at(0).status, QStringLiteral("completed"));
    QCOMPARE(live.releases.at(0).userFraction, std::nullopt);
    const TrackRelease &staged = live.releases.at(1);
    QCOMPARE(staged.versionCodes, QList<qint64>{42});
    QCOMPARE(staged.status, QStringLiteral("inProgress"));
    QCOMPARE(staged.userFraction, std::optional<double>(0.1));
    QCOMPARE(staged.name, std::optional<QString>(QStringLiteral("4.2")));
    QCOMPARE(staged.inAppUpdatePriority, std::optional<int>(4));
    QCOMPARE(staged.releaseNotes.size(), 1);
    QCOMPARE(staged.releaseNotes.at(0).second, QStringLiteral("Nouveautés"));
    QVERIFY(listed.value->at(0).releases.isEmpty());

    // Read in an edit of its own, deleted again: nothing committed.
    QCOMPARE(m_play->edits().size(), 1);
    QVERIFY(m_play->edits().at(0).deleted);
    QVERIFY(!m_play->edits().at(0).committed);
    QCOMPARE(m_server->requests().last().method, QByteArray("DELETE"));
}

void TestTrackMoves::listingThatFailsStillDeletesTheEdit() {
    m_play->setOverride(FakePlay::Step::listTracks,
                        FakePlay::googleError(403,
                                              QStringLiteral("The caller does not have "
                                                             "permission"),
                                              QStringLiteral("PERMISSION_DENIED")));
    const PlayPublisher publisher(token);
    const auto listed = await(publisher.listTracks(package));
    QVERIFY(!listed.value);
    QCOMPARE(listed.googleMessage, QStringLiteral("The caller does not have permission"));
    QCOMPARE(m_play->edits().size(), 1);
    QVERIFY(m_play->edits().at(0).deleted);
}

// Google leaves the list out for an app that has no track yet.
void TestTrackMoves::appWithoutTracksReadsAsNoTracks() {
    m_play->setOverride(FakePlay::Step::listTracks,
                        FakeResponse::json(200, QJsonObject{{QStringLiteral("kind"),
                                                             QStringLiteral("androidpublisher#"
                                                                            "tracksListResponse")}}));
    const PlayPublisher publisher(token);
    const auto listed = await(publisher.listTracks(package));
    QVERIFY2(listed.value, qPrintable(listed.error.value_or(QString())));
    QVERIFY(listed.value->isEmpty());
    // A list that is there but is not one is still unreadable.
    m_play->setOverride(FakePlay::Step::listTracks,
                        FakeResponse::json(200, QJsonObject{{QStringLiteral("tracks"), 3}}));
    const auto broken = await(publisher.listTracks(package));
    QCOMPARE(broken.error,
             std::optional<QString>(QStringLiteral("Réponse inattendue de l'API Play (canaux "
                                                   "illisibles)")));
}

void TestTrackMoves::movesLeavePlayAsExpected_data() {
    QTest::addColumn<QString>("startProduction"); // "halted" or empty (live as seeded)
    QTest::addColumn<TrackMoves::Move>("move");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("expected");

    QTest::newRow("rollout to 50") << QString() << moveOf(TrackMoves::Kind::rollout, production, 50)
                                   << production << "41:completed 42:inProgress:50";
    QTest::newRow("rollout to 100 completes")
        << QString() << moveOf(TrackMoves::Kind::rollout, production, 100) << production
        << "42:completed";
    QTest::newRow("complete") << QString() << moveOf(TrackMoves::Kind::complete, production)
                              << production << "42:completed";
    QTest::newRow("halt") << QString() << moveOf(TrackMoves::Kind::halt, production) << production
                          << "41:completed 42:halted:10";
    QTest::newRow("resume") << "halted" << moveOf(TrackMoves::Kind::resume, production)
                            << production << "41:completed 42:inProgress:10";
    QTest::newRow("rollout of a halted release resumes it")
        << "halted" << moveOf(TrackMoves::Kind::rollout, production, 25) << production
        << "41:completed 42:inProgress:25";
    QTest::newRow("promote to alpha")
        << QString() << promotion(42, QStringLiteral("alpha")) << "alpha"
        << "42:completed";
    QTest::newRow("promote replaces what beta served")
        << QString() << promotion(41, QStringLiteral("beta")) << "beta"
        << "41:completed";
}

void TestTrackMoves::movesLeavePlayAsExpected() {
    QFETCH(QString, startProduction);
    QFETCH(TrackMoves::Move, move);
    QFETCH(QString, track);
    QFETCH(QString, expected);
    if (startProduction == QLatin1String("halted")) {
        m_play->setPublishedTrack(package, production,
                                  QJsonArray{release(41, QStringLiteral("completed")),
                                             release(42, QStringLiteral("halted"), 0.1)});
    }
    QStringList steps;
    TrackMoves::Observer observer;
    observer.progress = [&steps](const QString &text) { steps.append(text); };
    QList<TrackRelease> before;
    observer.trackRead = [&before](const QList<TrackRelease> &read) { before = read; };

    const auto moved = await(TrackMoves::apply(token, move, observer));
    QVERIFY2(moved.value, qPrintable(moved.error.value_or(QString())));
    QCOMPARE(shapeOf(m_play->publishedTrack(package, track)), expected);
    // The staged release's version code is what the move looks for on the track.
    TrackMoves::Move made = move;
    if (made.kind != TrackMoves::Kind::promote)
        made.versionCode = 42;
    QVERIFY(TrackMoves::isDone(made, *moved.value));
    // No bundle goes out: a move works on what Play has.
    QVERIFY(m_play->uploads().isEmpty());
    // One edit committed, one read back in an edit deleted again.
    QCOMPARE(m_play->edits().size(), 2);
    QVERIFY(m_play->edits().at(0).committed);
    QVERIFY(m_play->edits().at(1).deleted);
    QCOMPARE(steps.first(), QStringLiteral("Création d'une révision…"));
    QCOMPARE(steps.last(), QStringLiteral("Vérification sur Google Play…"));
    QVERIFY(!before.isEmpty() || move.kind == TrackMoves::Kind::promote);

    // The row the history keeps says what was done.
    const BuildItem row = TrackMoves::doneRow(move, before);
    QCOMPARE(row.status, BuildItem::Status::sent);
    QCOMPARE(row.move, std::optional<QString>(TrackMoves::historyName(move.kind)));
    QCOMPARE(row.versionCode,
             std::optional<qint64>(move.kind == TrackMoves::Kind::promote ? move.versionCode : 42));
    QVERIFY(row.detail && !row.detail->isEmpty());
}

void TestTrackMoves::refusedMovesCommitNothing_data() {
    QTest::addColumn<TrackMoves::Move>("move");
    QTest::addColumn<bool>("asksPlay"); // refused after reading the track, or before anything
    QTest::addColumn<QString>("text");

    QTest::newRow("rollout downward")
        << moveOf(TrackMoves::Kind::rollout, production, 5) << true
        << "Google Play n'accepte qu'une hausse du déploiement : il est à 10 %, choisis plus de "
           "10 %.";
    QTest::newRow("rollout to the same share")
        << moveOf(TrackMoves::Kind::rollout, production, 10) << true
        << "Google Play n'accepte qu'une hausse du déploiement : il est à 10 %, choisis plus de "
           "10 %.";
    QTest::newRow("resume what runs") << moveOf(TrackMoves::Kind::resume, production) << true
                                      << "Le déploiement du canal Production n'est pas suspendu.";
    QTest::newRow("halt without a staged release")
        << moveOf(TrackMoves::Kind::halt, QStringLiteral("beta")) << true
        << "Le canal Test ouvert (bêta) n'a pas de déploiement progressif en cours.";
    QTest::newRow("promote where it already is")
        << promotion(42, QStringLiteral("beta")) << true
        << "La version 42 est déjà sur le canal Test ouvert (bêta).";
    QTest::newRow("promote with a rollout on a test track")
        << promotion(42, QStringLiteral("alpha"), 20) << false
        << "Le déploiement progressif ne s'applique qu'au canal production : le canal Test "
           "fermé (alpha) atteint toujours tous ses testeurs.";
    TrackMoves::Move priority = promotion(42, QStringLiteral("alpha"));
    priority.priority = 6;
    QTest::newRow("priority above 5")
        << priority << false
        << "Priorité invalide : la priorité de mise à jour est un nombre entier de 0 à 5.";
    QTest::newRow("rollout to nobody")
        << moveOf(TrackMoves::Kind::rollout, production, 0) << false
        << "Déploiement invalide : le déploiement est un pourcentage au-dessus de 0 et jusqu'à "
           "100.";
}

void TestTrackMoves::refusedMovesCommitNothing() {
    QFETCH(TrackMoves::Move, move);
    QFETCH(bool, asksPlay);
    QFETCH(QString, text);
    const QJsonArray productionBefore = m_play->publishedTrack(package, production);
    const auto moved = await(TrackMoves::apply(token, move));
    QVERIFY(!moved.value);
    QCOMPARE(moved.error.value_or(QString()), text);
    QCOMPARE(m_play->publishedTrack(package, production), productionBefore);
    for (const FakePlay::Edit &edit : m_play->edits()) {
        QVERIFY(!edit.committed);
        QVERIFY(edit.deleted);
    }
    QCOMPARE(m_play->edits().isEmpty(), !asksPlay);
}

void TestTrackMoves::playsRefusalKeepsGooglesWords() {
    // A version code Play does not have cannot be promoted.
    const TrackMoves::Move move = promotion(99, QStringLiteral("alpha"));
    std::optional<QString> text;
    QString google;
    std::optional<BuildItem> row;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await TrackMoves::apply(token, move);
        } catch (const std::exception &e) {
            text = TrackMoves::failureText(e, move);
            google = TrackMoves::googleMessageOf(e);
            row = TrackMoves::failedRow(move, {}, e);
        }
    };
    QCoro::waitFor(run());
    QVERIFY(row);
    QCOMPARE(row->googleMessage, std::optional<QString>(google));
    QCOMPARE(row->detail, text);
    QCOMPARE(row->refusal, std::nullopt);
    QCOMPARE(row->status, BuildItem::Status::failed);
    QCOMPARE(text.value_or(QString()),
             QStringLiteral("Google Play refuse ce changement du canal Test fermé (alpha) : "
                            "vérifie l'état du canal (Actualiser) et la version, puis "
                            "recommence."));
    QCOMPARE(google, QStringLiteral("Version code 99 does not exist."));
}

void TestTrackMoves::reviewChoiceIsTheApps() {
    m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
    TrackMoves::Move move = moveOf(TrackMoves::Kind::rollout, production, 50);
    const auto refused = await(TrackMoves::apply(token, move));
    QCOMPARE(refused.kind, std::optional(PlayPublisherError::Kind::reviewNotAutomatic));
    QCOMPARE(shapeOf(m_play->publishedTrack(package, production)),
             QStringLiteral("41:completed 42:inProgress:10"));

    move.changesNotSentForReview = true;
    const auto moved = await(TrackMoves::apply(token, move));
    QVERIFY2(moved.value, qPrintable(moved.error.value_or(QString())));
    QCOMPARE(shapeOf(m_play->publishedTrack(package, production)),
             QStringLiteral("41:completed 42:inProgress:50"));
    // The refused edit, then the move's own, committed without review, then its read-back.
    QCOMPARE(m_play->edits().at(1).changesNotSentForReview, std::optional<bool>(true));
}

void TestTrackMoves::readBackThatDoesNotShowTheMoveIsUnconfirmed() {
    m_play->setOverride(FakePlay::Step::readTrack,
                        FakeResponse::json(200, QJsonObject{{"track", "production"}}));
    const TrackMoves::Move move = moveOf(TrackMoves::Kind::halt, production);
    std::optional<Refusal> refusal;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await TrackMoves::apply(token, move);
        } catch (const std::exception &e) {
            refusal = SendPipeline::refusalOf(e);
        }
    };
    QCoro::waitFor(run());
    QCOMPARE(refusal, std::optional<Refusal>(Refusal::notConfirmed));
    // Committed all the same: the read-back only failed to confirm it.
    QCOMPARE(shapeOf(m_play->publishedTrack(package, production)),
             QStringLiteral("41:completed 42:halted:10"));
}

void TestTrackMoves::promotionCarriesNotesAndPriority() {
    TrackMoves::Move move = promotion(42, production, 20);
    // 42 leaves production's staged rollout for this test: production serves 41 only.
    m_play->setPublishedTrack(package, production,
                              QJsonArray{release(41, QStringLiteral("completed"))});
    move.notes = QStringLiteral("  Corrige l'écran d'accueil  ");
    move.priority = 3;
    const auto moved = await(TrackMoves::apply(token, move));
    QVERIFY2(moved.value, qPrintable(moved.error.value_or(QString())));
    const QJsonArray track = m_play->publishedTrack(package, production);
    QCOMPARE(shapeOf(track), QStringLiteral("41:completed 42:inProgress:20"));
    const QJsonObject promoted = track.at(1).toObject();
    QCOMPARE(promoted.value(QStringLiteral("inAppUpdatePriority")).toInt(), 3);
    // The name comes from beta, where 42 was; the notes are the move's, trimmed, in the app's
    // default language.
    QCOMPARE(promoted.value(QStringLiteral("name")).toString(), QStringLiteral("4.2"));
    const QJsonObject note =
        promoted.value(QStringLiteral("releaseNotes")).toArray().at(0).toObject();
    QCOMPARE(note.value(QStringLiteral("language")).toString(), QStringLiteral("fr-FR"));
    QCOMPARE(note.value(QStringLiteral("text")).toString(),
             QStringLiteral("Corrige l'écran d'accueil"));
    QVERIFY(m_play->uploads().isEmpty());
}

void TestTrackMoves::sendCarriesUpdatePriority() {
    const PlayPublisher publisher(token);
    const auto edit = await(publisher.insertEdit(package));
    QVERIFY(edit.value);
    ReleaseOptions options;
    options.inAppUpdatePriority = 5;
    const auto put =
        await(publisher.assignTrack(package, *edit.value, 41, QStringLiteral("alpha"), options));
    QVERIFY2(put.value, qPrintable(put.error.value_or(QString())));
    const QJsonObject body = QJsonDocument::fromJson(m_server->requests().last().body).object();
    QCOMPARE(body.value(QStringLiteral("releases"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("inAppUpdatePriority")),
             QJsonValue(5));

    // A priority Play would refuse is the release rules' to catch, before the first request.
    options.inAppUpdatePriority = 6;
    QCOMPARE(ReleaseRules::releaseProblem(options).value_or(QString()),
             QStringLiteral("Priorité de mise à jour invalide (6) : la priorité de mise à jour "
                            "est un nombre entier de 0 à 5."));

    // The row's priority reaches the release a send makes of it.
    BuildItem row;
    row.track = QStringLiteral("beta");
    row.inAppUpdatePriority = 2;
    QCOMPARE(ReleaseRules::releaseOf(row).inAppUpdatePriority, std::optional<int>(2));
}

void TestTrackMoves::reviewChoiceOfHistory_data() {
    QTest::addColumn<QList<BuildItem>>("history");
    QTest::addColumn<bool>("expected");

    auto rowWith = [](const QString &packageName, BuildItem::Status status,
                      std::optional<bool> notSent, std::optional<Refusal> refusal) {
        BuildItem row;
        row.packageName = packageName;
        row.status = status;
        row.changesNotSentForReview = notSent;
        row.refusal = refusal;
        return row;
    };
    const QString other = QStringLiteral("com.example.other");
    QTest::newRow("nothing known") << QList<BuildItem>{} << false;
    QTest::newRow("sent without review")
        << QList<BuildItem>{rowWith(package, BuildItem::Status::sent, true, {})} << true;
    QTest::newRow("refused: not automatic")
        << QList<BuildItem>{rowWith(package, BuildItem::Status::failed, {},
                                    Refusal::reviewNotAutomatic)}
        << true;
    QTest::newRow("the newest row wins")
        << QList<BuildItem>{rowWith(package, BuildItem::Status::failed, true,
                                    Refusal::reviewIsAutomatic),
                            rowWith(package, BuildItem::Status::sent, true, {})}
        << false;
    QTest::newRow("another app's answer is not this one's")
        << QList<BuildItem>{rowWith(other, BuildItem::Status::sent, true, {})} << false;
}

void TestTrackMoves::reviewChoiceOfHistory() {
    QFETCH(QList<BuildItem>, history);
    QFETCH(bool, expected);
    QCOMPARE(TrackMoves::reviewChoiceOf(history, package), expected);
}

void TestTrackMoves::moveRowsKeepTheirKeysAndOthers() {
    TrackMoves::Move move = promotion(42, production, 20);
    move.priority = 4;
    move.notes = QStringLiteral("Notes");
    BuildItem row = TrackMoves::doneRow(move, {});
    QJsonObject json = row.toJson();
    QCOMPARE(json.value(QStringLiteral("move")).toString(), QStringLiteral("promote"));
    QCOMPARE(json.value(QStringLiteral("inAppUpdatePriority")).toInt(), 4);
    QCOMPARE(json.value(QStringLiteral("rolloutPercent")).toDouble(), 20.0);
    // A key of a later version is kept as it was, and written back.
    json.insert(QStringLiteral("laterKey"), QJsonObject{{QStringLiteral("a"), 1}});
    const std::optional<BuildItem> read = BuildItem::fromJson(json);
    QVERIFY(read);
    QCOMPARE(read->toJson(), json);
    const std::optional<TrackMoves::Move> again = TrackMoves::moveOf(*read);
    QVERIFY(again);
    QCOMPARE(again->kind, TrackMoves::Kind::promote);
    QCOMPARE(again->versionCode, qint64(42));
    QCOMPARE(again->priority, std::optional<int>(4));

    // A priority Play could not take makes the row unreadable, as a wrong rollout does.
    json.insert(QStringLiteral("inAppUpdatePriority"), 9);
    QVERIFY(!BuildItem::fromJson(json));
    // A row of an older version, with none of the new keys, reads as a send.
    QJsonObject older = json;
    older.remove(QStringLiteral("move"));
    older.remove(QStringLiteral("inAppUpdatePriority"));
    older.remove(QStringLiteral("laterKey"));
    const std::optional<BuildItem> send = BuildItem::fromJson(older);
    QVERIFY(send);
    QVERIFY(!send->move);
    QVERIFY(send->otherKeys.isEmpty());
}

void TestTrackMoves::moveChangesOnlyTheSendItMoved_data() {
    QTest::addColumn<QString>("field"); // what the history's send differs in
    QTest::addColumn<bool>("changed");
    QTest::newRow("the send of that version on that track") << QString() << true;
    QTest::newRow("another track") << "track" << false;
    QTest::newRow("another version code") << "versionCode" << false;
    QTest::newRow("another app") << "packageName" << false;
    QTest::newRow("a failed send") << "status" << false;
    QTest::newRow("already so") << "same" << false;
}

// A rollout to 50 % of 42 on production changes the row of the send that put 42 there, and only
// it; its title and version name name the move's row.
void TestTrackMoves::moveChangesOnlyTheSendItMoved() {
    QFETCH(QString, field);
    QFETCH(bool, changed);
    BuildItem sent;
    sent.id = QUuid::createUuid();
    sent.packageName = package;
    sent.appName = QStringLiteral("Mon appli");
    sent.versionCode = 42;
    sent.versionName = QStringLiteral("4.2");
    sent.track = production;
    sent.status = BuildItem::Status::sent;
    sent.rolloutPercent = 10;
    if (field == QLatin1String("track"))
        sent.track = QStringLiteral("beta");
    else if (field == QLatin1String("versionCode"))
        sent.versionCode = 41;
    else if (field == QLatin1String("packageName"))
        sent.packageName = QStringLiteral("com.example.other");
    else if (field == QLatin1String("status"))
        sent.status = BuildItem::Status::failed;
    else if (field == QLatin1String("same"))
        sent.rolloutPercent = 50;
    TrackRelease staged;
    staged.status = QStringLiteral("inProgress");
    staged.versionCodes = {42};
    staged.userFraction = 0.1;
    const QList<TrackRelease> before{staged};
    const BuildItem done = TrackMoves::namedFrom(
        TrackMoves::doneRow(moveOf(TrackMoves::Kind::rollout, production, 50), before), {sent});
    const std::optional<BuildItem> moved = TrackMoves::movedSendRow(done, {sent});
    QCOMPARE(moved.has_value(), changed);
    if (changed) {
        QCOMPARE(moved->id, sent.id);
        QCOMPARE(moved->rolloutPercent, std::optional<double>(50));
        QCOMPARE(done.appName, sent.appName);
        QCOMPARE(done.versionLabel(), QStringLiteral("4.2 (42)"));
    }
}

QTEST_GUILESS_MAIN(TestTrackMoves)
#include "tst_trackmoves.moc"
