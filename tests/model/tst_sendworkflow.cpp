// Sending a row to Play through the model: progress texts, the row's end states, and what a
// send must not disturb. Runs against the fake OAuth and Play servers through the real stack.
#include "aabbuilder.h"
#include "appmodel.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "sendpipeline.h"
#include "startup.h"
#include "storage.h"
#include "storedsecrets.h"
#include "storedsignin.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FakeResponse)
Q_DECLARE_METATYPE(PlayTrack)

char *toString(const BuildItem &item) {
    return qstrdup(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact).constData());
}

namespace {

const QString package = QStringLiteral("com.example.app");
const QString token = QStringLiteral("play-access-token");

} // namespace

class TestSendWorkflow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    std::unique_ptr<AppModel> m_model;
    QStringList m_progressSeen;

    // A model holding one row taken in from a real bundle file.
    BuildItem takeIn(const QString &name = QStringLiteral("app.aab"),
                     const QString &packageName = package, qint64 versionCode = 3) {
        const QString path = AabBuilder::writeBundle(m_files.filePath(name), packageName,
                                                     versionCode, QStringLiteral("1.0"));
        const int before = m_model->items().size();
        m_model->intake()->takeIn(QUrl::fromLocalFile(path));
        if (!QTest::qWaitFor([&] { return m_model->items().size() == before + 1; }, 10000))
            qFatal("intake did not finish");
        return m_model->items().first();
    }

    [[nodiscard]] BuildItem row(const QUuid &id) const {
        for (const BuildItem &item : m_model->items()) {
            if (item.id == id)
                return item;
        }
        return {};
    }

    [[nodiscard]] QList<FakePlay::Edit> committedEdits() const {
        QList<FakePlay::Edit> committed;
        for (const FakePlay::Edit &edit : m_play->edits()) {
            if (edit.committed)
                committed.append(edit);
        }
        return committed;
    }

    // Whether the row's send is over; the pre-flight's warnings (a bundle's version code below
    // the track's, as the fake's codes are) are accepted as a user would.
    bool sendOver(const QUuid &id) {
        if (!m_model->preflight()->pendingWarnings().isEmpty())
            m_model->preflight()->answerWarnings(true);
        return row(id).status != BuildItem::Status::uploading;
    }

    // Sends and waits until the row is no longer being sent.
    BuildItem sendAndWait(const QUuid &id) {
        m_model->sending()->send(id);
        if (!QTest::qWaitFor([&] { return sendOver(id); }, 30000))
            qFatal("the send did not end");
        return row(id);
    }

    BuildItem actAndWait(const QUuid &id) {
        m_model->sending()->runAction(id.toString(QUuid::WithoutBraces));
        if (row(id).status != BuildItem::Status::uploading)
            return row(id); // nothing was started
        if (!QTest::qWaitFor([&] { return sendOver(id); }, 30000))
            qFatal("the action did not end");
        return row(id);
    }

    [[nodiscard]] BuildListModel::RowAction action(const QUuid &id) const {
        return BuildListModel::rowAction(row(id));
    }

    // A model started over a history holding this row (as a crash mid-send leaves it).
    void restartWith(const BuildItem &saved) {
        m_model.reset();
        Storage::save({saved});
        m_model = std::make_unique<AppModel>(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(*m_model);
        QVERIFY(m_model->account()->isSignedIn());
    }

    // The history as written once the model's saves have reached the disk.
    [[nodiscard]] QJsonArray savedRows() const {
        if (!m_model->waitUntilSaved(std::chrono::seconds(10)))
            return {};
        QFile file(Storage::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    [[nodiscard]] QJsonObject savedRow(const QUuid &id) const {
        for (const QJsonValue &value : savedRows()) {
            if (value.toObject().value("id").toString() == id.toString(QUuid::WithoutBraces).toUpper())
                return value.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void init() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Vantrove"))
            .removeRecursively();
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
        m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                              QStringLiteral("client-secret"));
        m_oauth->addRefreshToken(QStringLiteral("1//refresh"));
        // Every refresh hands out the token the Play fake expects.
        m_oauth->setTokenOverride(
            FakeResponse::json(200, QJsonObject{{"access_token", token}, {"expires_in", 3599}}));
        m_play = std::make_unique<FakePlay>(*m_server);
        m_play->setExpectedToken(token);
        m_play->addApp(package, {{QStringLiteral("en-US"), QString()},
                                 {QStringLiteral("fr-FR"), QStringLiteral("Mon appli")}});
        m_play->setVersionCode(57);

        m_oauth->becomeGoogleForThisProcess();
        m_play->becomePlayForThisProcess();
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::instance().refreshAccount);

        m_model = std::make_unique<AppModel>(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(*m_model);
        QVERIFY(m_model->account()->isSignedIn());
        m_progressSeen.clear();
        connect(m_model->sending(), &SendController::progressChanged, this, [this] {
            for (const QString &text : m_model->itemsModel()->progress()) {
                if (m_progressSeen.isEmpty() || m_progressSeen.last() != text)
                    m_progressSeen.append(text);
            }
        });
    }

    void cleanup() {
        m_model.reset();
        m_play.reset();
        m_oauth.reset();
        m_server.reset();
    }

    void successPath() {
        const BuildItem item = takeIn();
        m_model->sending()->setSelectedTrack(PlayTrack::beta);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        m_model->sending()->send(item.id);

        QCOMPARE(row(item.id).status, BuildItem::Status::uploading);
        QCOMPARE(row(item.id).track, QStringLiteral("beta"));
        // The bundle's own checks come first, before the token.
        QCOMPARE(m_model->itemsModel()->progress().value(item.id),
                 QStringLiteral("Vérification du bundle…"));
        // Saved as uploading before any work: a send cut off comes back as interrupted.
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(),
                 QStringLiteral("uploading"));
        QCOMPARE(savedRows().at(0).toObject().value("track").toString(), QStringLiteral("beta"));
        QVERIFY(m_model->sending()->isSending());

        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!m_model->sending()->isSending());
        QCOMPARE(
            m_progressSeen,
            (QStringList{QStringLiteral("Préparation…"), QStringLiteral("Vérification du bundle…"),
                         QStringLiteral("Préparation…"),
                         QStringLiteral("Création d'une révision…"),
                         QStringLiteral("Upload de l'AAB…"),
                         QStringLiteral("Assignation au canal Test ouvert (bêta)…"),
                         QStringLiteral("Validation…"),
                         QStringLiteral("Vérification sur Google Play…")}));
        QVERIFY(m_model->itemsModel()->progress().isEmpty());

        const BuildItem sent = row(item.id);
        QCOMPARE(sent.track, QStringLiteral("beta"));
        QCOMPARE(sent.versionCode, std::optional<qint64>(57));
        QCOMPARE(sent.appName, std::optional<QString>(QStringLiteral("Mon appli")));
        QVERIFY(!sent.detail);
        QVERIFY(sent.date >= before && sent.date <= QDateTime::currentDateTimeUtc());

        // Play saw the whole road: one committed edit with 57 on beta, the exact file uploaded,
        // then the track read back in an edit of its own, deleted again.
        QCOMPARE(m_play->edits().size(), 2);
        QVERIFY(m_play->edits().at(0).committed);
        QCOMPARE(m_play->edits().at(0).trackReleases.value(QStringLiteral("beta")), 57);
        QVERIFY(m_play->edits().at(1).deleted);
        QVERIFY(!m_play->edits().at(1).committed);
        QFile bundle(item.filePath);
        QVERIFY(bundle.open(QIODevice::ReadOnly));
        QCOMPARE(m_play->uploads().at(0).sha256,
                 QCryptographicHash::hash(bundle.readAll(), QCryptographicHash::Sha256).toHex());

        const QJsonObject saved = savedRows().at(0).toObject();
        QCOMPARE(saved.value("status").toString(), QStringLiteral("sent"));
        QCOMPARE(saved.value("appName").toString(), QStringLiteral("Mon appli"));
        QCOMPARE(saved.value("versionCode").toInteger(), 57);
    }

    // isSending is true from the first send's start to the last one's end, and says so once.
    // The pre-flight's warnings are asked once, before the upload: refused, nothing goes out and
    // the row says so; accepted, the send goes on.
    void warningsAreConfirmedBeforeTheUpload() {
        const BuildItem first = takeIn(QStringLiteral("first.aab"));
        QCOMPARE(sendAndWait(first.id).status, BuildItem::Status::sent);
        QVERIFY(row(first.id).certSha256);
        // As if the last bundle sent had been signed with another key.
        BuildItem other = row(first.id);
        other.certSha256 = QStringLiteral("00:11");
        m_model->itemsModel()->replace(m_model->itemsModel()->indexOf(first.id), other);

        PreflightController *preflight = m_model->preflight();
        const BuildItem second = takeIn(QStringLiteral("second.aab"));
        m_play->setVersionCode(58);
        for (const bool accept : {false, true}) {
            m_model->sending()->send(second.id);
            QTRY_VERIFY_WITH_TIMEOUT(!preflight->pendingWarnings().isEmpty(), 20000);
            // The certificate, and the version code below the track's (the fake gave it 57).
            QCOMPARE(preflight->pendingWarnings().size(), 2);
            QVERIFY(preflight->pendingWarnings().first().contains("clé d'importation"));
            QCOMPARE(row(second.id).status, BuildItem::Status::uploading);
            // The row says it waits for the answer, not the step before it.
            QCOMPARE(m_model->itemsModel()->progress().value(second.id),
                     SendController::waitingText());
            QCOMPARE(m_play->uploads().size(), 1);
            QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 1);
            preflight->answerWarnings(accept);
            QVERIFY(preflight->pendingWarnings().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(row(second.id).status != BuildItem::Status::uploading, 20000);
            QCOMPARE(m_play->uploads().size(), accept ? 2 : 1);
            QCOMPARE(m_play->openEdits(), 0);
            if (accept) {
                QCOMPARE(row(second.id).status, BuildItem::Status::sent);
                continue;
            }
            // Declined: a cancel of the user's, not a failure. Ready to send again, saved so.
            const BuildItem declined = row(second.id);
            QCOMPARE(declined.status, BuildItem::Status::ready);
            QVERIFY(!declined.refusal);
            QVERIFY(declined.detail && declined.detail->startsWith(u"Envoi annulé"_qs));
            QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 1);
            QCOMPARE(savedRow(second.id).value("status").toString(), QStringLiteral("ready"));
        }
    }

    // "Annuler" on the row while its warnings wait for an answer: the question goes, nothing is
    // uploaded or committed, and the row reads as cancelled, not failed.
    void cancelWhileTheWarningsWait() {
        const BuildItem first = takeIn(QStringLiteral("first.aab"));
        QCOMPARE(sendAndWait(first.id).status, BuildItem::Status::sent);
        BuildItem other = row(first.id);
        other.certSha256 = QStringLiteral("00:11");
        m_model->itemsModel()->replace(m_model->itemsModel()->indexOf(first.id), other);
        const BuildItem second = takeIn(QStringLiteral("second.aab"));
        m_play->setVersionCode(58);
        m_model->sending()->send(second.id);
        PreflightController *preflight = m_model->preflight();
        QTRY_VERIFY_WITH_TIMEOUT(!preflight->pendingWarnings().isEmpty(), 20000);
        m_model->sending()->cancel(second.id.toString());
        QVERIFY(preflight->pendingWarnings().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(row(second.id).status != BuildItem::Status::uploading, 20000);
        QCOMPARE(row(second.id).status, BuildItem::Status::ready);
        QCOMPARE(row(second.id).detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
        QCOMPARE(m_play->uploads().size(), 1);
        QCOMPARE(m_play->openEdits(), 0);
    }

    void isSendingCoversOverlappingSends() {
        // Two version codes, on the bundles and as Play numbers them: a second upload of a code
        // the first send committed would rightly be refused, whichever of the two came first.
        const BuildItem first = takeIn(QStringLiteral("one.aab"), package, 3);
        const BuildItem second = takeIn(QStringLiteral("two.aab"), package, 4);
        int next = 100;
        m_play->setVersionCodeFunction(
            [&next](const FakeRequest &) { return std::optional<qint64>(next++); });
        m_play->setDelay(FakePlay::Step::commit, 300);
        QSignalSpy changes(m_model->sending(), &SendController::isSendingChanged);
        QVERIFY(!m_model->sending()->isSending());
        m_model->sending()->send(first.id);
        m_model->sending()->send(second.id);
        m_model->sending()->send(first.id); // already running: nothing more
        QVERIFY(m_model->sending()->isSending());
        QCOMPARE(changes.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sendOver(first.id) &&
                                     sendOver(second.id),
                                 20000);
        QVERIFY(!m_model->sending()->isSending());
        QCOMPARE(changes.count(), 2);
        // One edit per send (the read-back's own edits are deleted again).
        int sendEdits = 0;
        for (const FakePlay::Edit &edit : m_play->edits())
            sendEdits += edit.deleted ? 0 : 1;
        QVERIFY2(sendEdits == 2, qPrintable(row(first.id).detail.value_or(QString()) + u" | "_qs +
                                            row(second.id).detail.value_or(QString())));
    }

    void failureAtUploadKeepsDateAndVersionCode() {
        const BuildItem item = takeIn();
        m_play->setOverride(FakePlay::Step::upload, FakePlay::htmlPage(400, 1000));
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        const BuildItem failed = row(item.id);
        QVERIFY(failed.detail);
        // The page is dropped: only its status is named.
        QVERIFY2(failed.detail->startsWith(
                     QStringLiteral("Google Play a refusé la requête (HTTP 400) sans en donner")),
                 qPrintable(*failed.detail));
        QCOMPARE(failed.date, item.date);
        QCOMPARE(failed.versionCode, item.versionCode);
        QCOMPARE(failed.track, QStringLiteral("internal"));
        QVERIFY(m_model->itemsModel()->progress().isEmpty());
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(), QStringLiteral("failed"));
        QVERIFY(!m_play->edits().at(0).committed);
    }

    void retryKeepsTheOldTextUntilTheEnd() {
        const BuildItem item = takeIn();
        m_play->setOverride(FakePlay::Step::commit,
                            FakePlay::googleError(403, QStringLiteral("Refusé."),
                                                  QStringLiteral("PERMISSION_DENIED")));
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        const std::optional<QString> refused = row(item.id).detail;
        QVERIFY(refused && refused->contains(QStringLiteral("« Utilisateurs et autorisations »")));

        m_play->clearOverride(FakePlay::Step::commit);
        m_play->setDelay(FakePlay::Step::upload, 500);
        m_model->sending()->send(item.id);
        QCOMPARE(row(item.id).status, BuildItem::Status::uploading);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->itemsModel()->progress().value(item.id),
                                  QStringLiteral("Upload de l'AAB…"), 20000);
        QCOMPARE(row(item.id).detail, refused);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!row(item.id).detail);
    }

    void trackChosenLaterDoesNotChangeARunningSend() {
        const BuildItem item = takeIn();
        m_model->sending()->setSelectedTrack(PlayTrack::alpha);
        m_play->setDelay(FakePlay::Step::upload, 500);
        m_model->sending()->send(item.id);
        m_model->sending()->setSelectedTrack(PlayTrack::production);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QCOMPARE(row(item.id).track, QStringLiteral("alpha"));
        QVERIFY(m_play->edits().at(0).trackReleases.contains(QStringLiteral("alpha")));
        QVERIFY(!m_play->edits().at(0).trackReleases.contains(QStringLiteral("production")));
        QVERIFY(
            m_progressSeen.contains(QStringLiteral("Assignation au canal Test fermé (alpha)…")));
    }

    void rowRemovedMidSendLeavesTheListAlone() {
        const BuildItem item = takeIn();
        const BuildItem other = takeIn(QStringLiteral("other.aab"));
        m_play->setDelay(FakePlay::Step::upload, 500);
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->itemsModel()->progress().value(item.id),
                                  QStringLiteral("Upload de l'AAB…"), 20000);
        m_model->remove(item);
        QCOMPARE(m_model->items(), QList<BuildItem>{other});
        // The send goes on and commits, but finds no row at its end.
        QTRY_VERIFY_WITH_TIMEOUT(!committedEdits().isEmpty(), 20000);
        QTRY_VERIFY(m_model->itemsModel()->progress().isEmpty());
        QCOMPARE(m_model->items(), QList<BuildItem>{other});
        QCOMPARE(savedRows().size(), 1);
    }

    void bundleDeletedSinceIntake() {
        const BuildItem item = takeIn();
        QVERIFY(QFile::remove(item.filePath));
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QVERIFY(row(item.id).detail);
        QVERIFY(!row(item.id).detail->isEmpty());
        QVERIFY(m_play->uploads().isEmpty());
    }

    void tokenFailureGivesTheSignInText() {
        const BuildItem item = takeIn();
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QCOMPARE(row(item.id).detail,
                 std::optional<QString>(QStringLiteral("Non connecté à Google")));
        QVERIFY(m_play->edits().isEmpty());
    }

    void revokedSignInFailsTheRowAndSignsOut() {
        const BuildItem item = takeIn();
        m_oauth->setTokenOverride(FakeResponse::json(
            400, QJsonObject{{"error", "invalid_grant"},
                             {"error_description", "Token has been expired or revoked."}}));
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QCOMPARE(row(item.id).detail,
                 std::optional<QString>(QStringLiteral(
                     "Connexion à Google expirée ou révoquée : reconnecte-toi à Google.")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->account()->isSignedIn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !StoredSecrets::get(GoogleAuth::instance().refreshAccount).has_value(), 20000);
        QVERIFY(m_play->edits().isEmpty());
    }

    void busyUploadShowsItsRetryThenSends() {
        const BuildItem item = takeIn();
        m_play->failUploadChunks(1, 503);
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 30000);
        const qsizetype retry = m_progressSeen.indexOf(QStringLiteral("Nouvelle tentative…"));
        QVERIFY2(retry > 0, qPrintable(m_progressSeen.join(QLatin1String(" | "))));
        // After the wait the row goes back to the step it was at.
        QCOMPARE(m_progressSeen.value(retry - 1), QStringLiteral("Upload de l'AAB…"));
        QCOMPARE(m_progressSeen.value(retry + 1), QStringLiteral("Upload de l'AAB…"));
    }

    void unreadableTitleStillSucceeds() {
        const BuildItem item = takeIn();
        m_play->setOverride(FakePlay::Step::listings, FakePlay::htmlPage(500, 100));
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!row(item.id).appName);
        QCOMPARE(row(item.id).versionCode, std::optional<qint64>(57));
    }

    void signedOutOrUnknownRowDoesNothing() {
        const BuildItem item = takeIn();
        QVERIFY(storeSignIn(*m_model->account(), false));
        m_model->sending()->send(item.id);
        QCOMPARE(row(item.id).status, BuildItem::Status::ready);
        QVERIFY(m_model->itemsModel()->progress().isEmpty());

        QVERIFY(storeSignIn(*m_model->account(), true, QStringLiteral("1//refresh")));
        BuildItem stranger = item;
        stranger.id = QUuid::createUuid();
        m_model->sending()->send(stranger.id);
        QCOMPARE(row(item.id).status, BuildItem::Status::ready);
        QVERIFY(m_model->itemsModel()->progress().isEmpty());
        QVERIFY(m_oauth->tokenRequests().isEmpty());
        // A send that goes through asks the same fake for its token: once it is sent, a token
        // request of the refused sends would have come in before that one.
        m_model->sending()->send(item.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QCOMPARE(m_oauth->tokenRequests().size(), 1);
    }

    // The notes and rollout kept on the row reach the track's body exactly; the rollout only
    // on production.
    void notesAndRolloutReachTheTrack_data() {
        QTest::addColumn<PlayTrack>("track");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("userFraction"); // 0: none
        QTest::addColumn<QString>("trackText");
        QTest::newRow("production")
            << PlayTrack(PlayTrack::production) << QStringLiteral("inProgress") << 0.2
            << QStringLiteral("Production · 20 %");
        QTest::newRow("beta") << PlayTrack(PlayTrack::beta) << QStringLiteral("completed") << 0.0
                              << QStringLiteral("Test ouvert (bêta)");
    }

    void notesAndRolloutReachTheTrack() {
        QFETCH(PlayTrack, track);
        QFETCH(QString, status);
        QFETCH(double, userFraction);
        QFETCH(QString, trackText);
        const BuildItem item = takeIn();
        const QString id = item.id.toString(QUuid::WithoutBraces);
        // 500 characters, one of them outside the basic plane: Play's limit exactly.
        const QString notes = QStringLiteral("Corrige l'envoi « en brouillon »\n🚀") +
                              QString(500 - 34, QLatin1Char('x'));
        QCOMPARE(notes.toUcs4().size(), 500);
        QVERIFY(!m_model->sending()->setReleaseChoices(id, notes + QLatin1Char('y'), 20));
        QVERIFY(!m_model->sending()->setReleaseChoices(id, notes, 0));
        QVERIFY(!m_model->sending()->setReleaseChoices(id, notes, 100.5));
        QVERIFY(!row(item.id).releaseNotes);
        QVERIFY(m_model->sending()->setReleaseChoices(id, notes, 20));
        // Kept on disk before any send.
        QCOMPARE(savedRows().at(0).toObject().value("releaseNotes").toString(), notes);
        QCOMPARE(savedRows().at(0).toObject().value("rolloutPercent").toDouble(), 20.0);

        m_model->sending()->setSelectedTrack(track);
        const BuildItem sent = sendAndWait(item.id);
        QCOMPARE(sent.status, BuildItem::Status::sent);
        QCOMPARE(sent.releaseNotes, std::optional<QString>(notes));

        const QList<FakePlay::Edit> committed = committedEdits();
        QCOMPARE(committed.size(), 1);
        const QJsonArray releases = committed.at(0).tracks.value(track.apiName());
        QCOMPARE(releases.size(), 1);
        const QJsonObject release = releases.at(0).toObject();
        QCOMPARE(release.value("status").toString(), status);
        QCOMPARE(release.value("versionCodes").toArray(), QJsonArray{QStringLiteral("57")});
        if (userFraction > 0)
            QCOMPARE(release.value("userFraction").toDouble(), userFraction);
        else
            QVERIFY(!release.contains("userFraction"));
        // In the app's default language on Play (its first listing's here).
        QCOMPARE(release.value("releaseNotes").toArray(),
                 (QJsonArray{QJsonObject{{"language", "en-US"}, {"text", notes}}}));

        const QModelIndex index = m_model->itemsModel()->index(0);
        QCOMPARE(index.data(BuildListModel::TrackTextRole).toString(), trackText);
        // A sent row's choices are settled.
        QVERIFY(!m_model->sending()->setReleaseChoices(id, QString(), 100));
    }

    void clearedChoicesSendAWholeRelease() {
        const BuildItem item = takeIn();
        const QString id = item.id.toString(QUuid::WithoutBraces);
        QVERIFY(m_model->sending()->setReleaseChoices(id, QStringLiteral("Notes"), 5));
        QVERIFY(m_model->sending()->setReleaseChoices(id, QString(), 100));
        QVERIFY(!row(item.id).releaseNotes);
        QVERIFY(!row(item.id).rolloutPercent);
        m_model->sending()->setSelectedTrack(PlayTrack::production);
        QCOMPARE(sendAndWait(item.id).status, BuildItem::Status::sent);
        const QJsonObject release =
            committedEdits().at(0).tracks.value("production").at(0).toObject();
        QCOMPARE(release.value("status").toString(), QStringLiteral("completed"));
        QVERIFY(!release.contains("releaseNotes"));
        QVERIFY(!release.contains("userFraction"));
    }

    // A draft app takes only a draft release: the row offers to send one, and remembers it.
    void draftAppOffersADraftRelease() {
        m_play->setDraftApp(package);
        const BuildItem item = takeIn();
        QVERIFY(m_model->sending()->setReleaseChoices(item.id.toString(QUuid::WithoutBraces), {}, 20));
        m_model->sending()->setSelectedTrack(PlayTrack::production);
        const BuildItem failed = sendAndWait(item.id);
        QCOMPARE(failed.status, BuildItem::Status::failed);
        QCOMPARE(failed.detail,
                 std::optional<QString>(QStringLiteral(
                     "L'application est encore à l'état de brouillon sur Google Play : seule une "
                     "version brouillon peut y être créée. Envoie-la en brouillon, puis "
                     "publie-la depuis la Play Console.")));
        QCOMPARE(failed.googleMessage,
                 std::optional<QString>(QStringLiteral(
                     "Only releases with status draft may be created on draft app.")));
        QCOMPARE(action(item.id), BuildListModel::SendAsDraft);
        const QModelIndex index = m_model->itemsModel()->index(0);
        QCOMPARE(index.data(BuildListModel::ActionTextRole).toString(),
                 QStringLiteral("Envoyer en brouillon"));
        QCOMPARE(savedRows().at(0).toObject().value("refusal").toString(),
                 QStringLiteral("draftApp"));

        // The action sends again, to the refused send's track even if the choice moved on.
        m_model->sending()->setSelectedTrack(PlayTrack::alpha);
        const BuildItem sent = actAndWait(item.id);
        QCOMPARE(sent.status, BuildItem::Status::sent);
        QCOMPARE(sent.track, QStringLiteral("production"));
        QCOMPARE(sent.sendAsDraft, std::optional<bool>(true));
        QVERIFY(!sent.refusal);
        QVERIFY(!sent.googleMessage);
        const QJsonObject release =
            committedEdits().at(0).tracks.value("production").at(0).toObject();
        QCOMPARE(release.value("status").toString(), QStringLiteral("draft"));
        // Play kept the refused send's bundle: it is put on the track, not uploaded again; and
        // neither send left an edit open.
        QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 1);
        QCOMPARE(m_play->openEdits(), 0);
        QCOMPARE(savedRows().at(0).toObject().value("sendAsDraft").toBool(), true);
        // A draft has no rollout, whatever percentage the row was given.
        QVERIFY(!release.contains("userFraction"));
        QCOMPARE(index.data(BuildListModel::TrackTextRole).toString(),
                 QStringLiteral("Production · brouillon"));
    }

    // Review by hand only: commit with changesNotSentForReview=true; and when the app turns
    // out to go to review automatically after all, commit without it.
    void reviewRefusalsOfferTheOtherCommit() {
        m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
        const BuildItem item = takeIn();
        BuildItem failed = sendAndWait(item.id);
        QCOMPARE(failed.detail,
                 std::optional<QString>(QStringLiteral(
                     "Google Play ne peut pas envoyer ces changements en examen automatiquement. "
                     "Valide-les sans envoi en examen, puis envoie-les en examen depuis la Play "
                     "Console.")));
        QVERIFY(failed.googleMessage &&
                failed.googleMessage->contains("changesNotSentForReview to true"));
        QCOMPARE(action(item.id), BuildListModel::CommitWithoutReview);

        m_play->setReviewMode(package, FakePlay::ReviewMode::automatic);
        failed = actAndWait(item.id);
        QCOMPARE(failed.status, BuildItem::Status::failed);
        QCOMPARE(failed.changesNotSentForReview, std::optional<bool>(true));
        QCOMPARE(failed.detail,
                 std::optional<QString>(QStringLiteral(
                     "Google Play envoie les changements de cette application en examen "
                     "automatiquement : valide-les sans demander l'envoi manuel.")));
        QCOMPARE(action(item.id), BuildListModel::CommitWithReview);
        // The refused commit did ask for it.
        QList<FakeRequest> commits;
        for (const FakeRequest &request : m_server->requests()) {
            if (request.target.contains(":commit"))
                commits.append(request);
        }
        QCOMPARE(commits.size(), 2);
        QVERIFY(!commits.at(0).target.contains("changesNotSentForReview"));
        QCOMPARE(commits.at(1).query.queryItemValue("changesNotSentForReview"),
                 QStringLiteral("true"));

        const BuildItem sent = actAndWait(item.id);
        QCOMPARE(sent.status, BuildItem::Status::sent);
        QCOMPARE(sent.changesNotSentForReview, std::optional<bool>(false));
        QCOMPARE(committedEdits().size(), 1);
        QCOMPARE(committedEdits().at(0).changesNotSentForReview, std::optional<bool>(false));

        // Review by hand again: the action's commit reaches Play with the flag, and is taken.
        m_play->setReviewMode(package, FakePlay::ReviewMode::manualOnly);
        m_play->setVersionCode(58);
        const BuildItem other = takeIn(QStringLiteral("other.aab"));
        QCOMPARE(sendAndWait(other.id).status, BuildItem::Status::failed);
        QCOMPARE(actAndWait(other.id).status, BuildItem::Status::sent);
        QCOMPARE(committedEdits().last().changesNotSentForReview, std::optional<bool>(true));
    }

    // Refusals the row can only explain: no action, "Réessayer" stays.
    void refusalsWithoutAction_data() {
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("version code used")
            << package << true
            << QStringLiteral("Le code de version 3 est déjà utilisé sur Google Play : augmente "
                              "versionCode dans le build, puis renvoie.")
            << QStringLiteral("versionCodeUsed");
        QTest::newRow("package unknown")
            << QStringLiteral("com.example.unknown") << false
            << QStringLiteral("L'application com.example.unknown n'existe pas sur Google Play "
                              "pour ce compte : crée-la d'abord dans la Play Console avec ce "
                              "compte, ou connecte-toi avec le compte qui la gère.")
            << QStringLiteral("packageNotFound");
    }

    void refusalsWithoutAction() {
        QFETCH(QString, packageName);
        QFETCH(bool, used);
        QFETCH(QString, detail);
        QFETCH(QString, refusal);
        // Google's message does not name the code: the row names the bundle's own.
        if (used) {
            m_play->setVersionCode(3);
            m_play->markVersionCodeUsed(package, 3);
        }
        const BuildItem item = takeIn(QStringLiteral("app.aab"), packageName);
        const BuildItem failed = sendAndWait(item.id);
        QCOMPARE(failed.status, BuildItem::Status::failed);
        QCOMPARE(failed.detail, std::optional<QString>(detail));
        QCOMPARE(failed.refusal.value_or(Refusal()).historyName(), refusal);
        // A used version code is found by the check before the upload: Play said nothing.
        QCOMPARE(failed.googleMessage.has_value(), !used);
        QCOMPARE(action(item.id), BuildListModel::NoAction);
        QVERIFY(!SendPipeline::canVerify(failed));
        // The action does nothing on such a row.
        QCOMPARE(actAndWait(item.id), failed);
        QVERIFY(committedEdits().isEmpty());
        // A used version code can only be refused again, and an app Play does not know must
        // first be created in the Play Console: neither row is sent again as it is.
        QVERIFY(!m_model->itemsModel()->index(0).data(BuildListModel::CanSendAgainRole).toBool());
        const int edits = m_play->edits().size();
        m_model->sending()->send(item.id);
        QCOMPARE(row(item.id), failed);
        QCOMPARE(m_play->edits().size(), edits);
    }

    // A row whose choices Play would refuse (a history edited by hand) asks Play for nothing.
    void refusedReleaseSendsNothing_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("detail");

        QTest::newRow("501 characters")
            << QString(501, QLatin1Char('x')) << 100.0
            << QStringLiteral("Les notes de version font 501 caractères, Google Play en accepte "
                              "500 au plus : raccourcis-les.");
        QTest::newRow("no user at all") << QString() << 0.0
                                        << QStringLiteral("Pourcentage de déploiement invalide "
                                                          "(0) : choisis une valeur au-dessus de "
                                                          "0 et jusqu'à 100.");
        QTest::newRow("more than everyone")
            << QString() << 150.0
            << QStringLiteral("Pourcentage de déploiement invalide (150) : choisis une valeur "
                              "au-dessus de 0 et jusqu'à 100.");
    }

    void refusedReleaseSendsNothing() {
        QFETCH(QString, notes);
        QFETCH(double, percent);
        QFETCH(QString, detail);
        BuildItem edited = takeIn();
        m_model->remove(edited);
        edited.status = BuildItem::Status::failed;
        edited.track = PlayTrack(PlayTrack::production).apiName();
        edited.releaseNotes = notes;
        edited.rolloutPercent = percent;
        m_model->takeInFinishedRow(edited);
        m_model->sending()->send(edited.id, PlayTrack::production);
        QCOMPARE(row(edited.id).status, BuildItem::Status::uploading);
        QTRY_VERIFY_WITH_TIMEOUT(row(edited.id).status != BuildItem::Status::uploading, 20000);
        QCOMPARE(row(edited.id).status, BuildItem::Status::failed);
        QCOMPARE(row(edited.id).detail, std::optional<QString>(detail));
        QVERIFY(m_play->edits().isEmpty());
    }

    // The row says sent only when the track read back holds the version code.
    void readBackDecidesTheEnd_data() {
        QTest::addColumn<FakeResponse>("readTrack");
        QTest::addColumn<QString>("detailStart");
        QTest::newRow("release missing from the track")
            << FakeResponse::json(200, QJsonObject{{"track", "beta"}, {"releases", QJsonArray()}})
            << QStringLiteral("Google Play a accepté la validation, mais la version 57 "
                              "n'apparaît pas sur le canal Test ouvert (bêta).");
        QTest::newRow("track unreadable")
            << FakePlay::htmlPage(403, 100)
            << QStringLiteral("Validation envoyée, mais le canal Test ouvert (bêta) n'a pas pu "
                              "être relu sur Google Play (Ce compte n'a pas le droit de publier");
    }

    void readBackDecidesTheEnd() {
        QFETCH(FakeResponse, readTrack);
        QFETCH(QString, detailStart);
        const BuildItem item = takeIn();
        m_model->sending()->setSelectedTrack(PlayTrack::beta);
        m_play->setOverride(FakePlay::Step::readTrack, readTrack);
        const BuildItem failed = sendAndWait(item.id);
        QCOMPARE(failed.status, BuildItem::Status::failed);
        QVERIFY2(failed.detail && failed.detail->startsWith(detailStart),
                 qPrintable(failed.detail.value_or(QString())));
        QVERIFY(failed.refusal == Refusal::notConfirmed);
        // The code to look for is the one Play gave the bundle, not the manifest's 3.
        QCOMPARE(failed.versionCode, std::optional<qint64>(57));
        QCOMPARE(failed.date, item.date);
        QVERIFY(m_progressSeen.endsWith(QStringLiteral("Vérification sur Google Play…")));
        QCOMPARE(committedEdits().size(), 1);
        QCOMPARE(action(item.id), BuildListModel::VerifyOnPlay);
        QVERIFY(SendPipeline::canVerify(failed));

        // Once the track shows it, checking again settles the row as sent, without a new send.
        m_play->clearOverride(FakePlay::Step::readTrack);
        const BuildItem sent = actAndWait(item.id);
        QCOMPARE(sent.status, BuildItem::Status::sent);
        QCOMPARE(sent.versionCode, std::optional<qint64>(57));
        QVERIFY(!sent.detail && !sent.refusal);
        QCOMPARE(m_play->uploads().size(), 1);
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(), QStringLiteral("sent"));
    }

    // A commit whose answer is lost is never sent twice; the row offers to look at the track.
    void lostCommitOffersTheCheck() {
        const BuildItem item = takeIn();
        FakeResponse drop;
        drop.dropConnection = true;
        m_play->setOverride(FakePlay::Step::commit, drop);
        const BuildItem failed = sendAndWait(item.id);
        QCOMPARE(failed.status, BuildItem::Status::failed);
        QVERIFY(failed.refusal == Refusal::commitUnconfirmed);
        QVERIFY(failed.detail->startsWith(QStringLiteral("Envoi interrompu : la validation")));
        QCOMPARE(failed.versionCode, std::optional<qint64>(57));
        QCOMPARE(action(item.id), BuildListModel::VerifyOnPlay);
        // The network layer may send it again once on a connection closed before any answer;
        // the program itself never does.
        int commits = 0;
        for (const FakeRequest &request : m_server->requests())
            commits += request.target.contains(":commit") ? 1 : 0;
        QVERIFY(commits >= 1 && commits <= 2);

        // The fake never applied it: the version is not on the track.
        const BuildItem checked = actAndWait(item.id);
        QCOMPARE(checked.status, BuildItem::Status::failed);
        QCOMPARE(checked.detail,
                 std::optional<QString>(QStringLiteral(
                     "La version 57 n'est pas sur le canal Test interne de Google Play : elle "
                     "peut être renvoyée.")));
        QCOMPARE(action(item.id), BuildListModel::NoAction);
        QVERIFY(!SendPipeline::canVerify(checked));
    }

    // A row cut off by a quit ("Envoi interrompu") can be checked against the track.
    void verifyAnInterruptedRow_data() {
        QTest::addColumn<bool>("onTrack");
        QTest::newRow("on the track") << true;
        QTest::newRow("not on the track") << false;
    }

    void verifyAnInterruptedRow() {
        QFETCH(bool, onTrack);
        BuildItem cut = takeIn();
        cut.status = BuildItem::Status::uploading;
        cut.track = QStringLiteral("alpha");
        // Long before the check, so that a row dated by the check would show.
        cut.date = QDateTime(QDate(2024, 5, 3), QTime(9, 41, 7), Qt::UTC);
        restartWith(cut);
        const BuildItem interrupted = row(cut.id);
        QCOMPARE(interrupted.detail, std::optional<QString>(QStringLiteral("Envoi interrompu")));
        QVERIFY(interrupted.refusal == Refusal::interrupted);
        QVERIFY(SendPipeline::canVerify(interrupted));
        // Interrupted rows keep "Réessayer"; the check is in the menu.
        QCOMPARE(action(cut.id), BuildListModel::NoAction);
        QVERIFY(m_model->itemsModel()->index(0).data(BuildListModel::CanVerifyRole).toBool());
        if (onTrack) {
            m_play->setPublishedTrack(package, QStringLiteral("alpha"),
                                      QJsonArray{QJsonObject{{"status", "completed"},
                                                             {"versionCodes", QJsonArray{"3"}}}});
        }

        m_model->sending()->verify(cut.id.toString(QUuid::WithoutBraces));
        QCOMPARE(row(cut.id).status, BuildItem::Status::uploading);
        QCOMPARE(m_model->itemsModel()->progress().value(cut.id),
                 QStringLiteral("Vérification sur Google Play…"));
        // Not a send: quitting would cut nothing off, and the row cannot be sent meanwhile.
        QVERIFY(!m_model->sending()->isSending());
        m_model->sending()->send(cut.id);
        QTRY_VERIFY_WITH_TIMEOUT(sendOver(cut.id), 20000);
        QVERIFY(m_model->itemsModel()->progress().isEmpty());
        const BuildItem after = row(cut.id);
        if (onTrack) {
            QCOMPARE(after.status, BuildItem::Status::sent);
            QCOMPARE(after.versionCode, std::optional<qint64>(3));
            QVERIFY(!after.detail);
            // Found by the check, not sent by it: the row keeps its date.
            QCOMPARE(after.date, cut.date);
        } else {
            QCOMPARE(after.status, BuildItem::Status::failed);
            QCOMPARE(after.detail,
                     std::optional<QString>(QStringLiteral(
                         "La version 3 n'est pas sur le canal Test fermé (alpha) de Google Play : "
                         "elle peut être renvoyée.")));
            QCOMPARE(after.date, cut.date);
        }
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(),
                 onTrack ? QStringLiteral("sent") : QStringLiteral("failed"));
        // Nothing was uploaded or committed: only read.
        QVERIFY(m_play->uploads().isEmpty());
        QVERIFY(committedEdits().isEmpty());
    }

    // A check with a revoked sign-in signs out and leaves the row still to check.
    void verifyWithRevokedSignIn() {
        BuildItem cut = takeIn();
        cut.status = BuildItem::Status::uploading;
        restartWith(cut);
        m_oauth->setTokenOverride(FakeResponse::json(
            400, QJsonObject{{"error", "invalid_grant"},
                             {"error_description", "Token has been expired or revoked."}}));
        m_model->sending()->verify(cut.id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY_WITH_TIMEOUT(sendOver(cut.id), 20000);
        QCOMPARE(row(cut.id).status, BuildItem::Status::failed);
        QCOMPARE(row(cut.id).detail,
                 std::optional<QString>(QStringLiteral(
                     "Connexion à Google expirée ou révoquée : reconnecte-toi à Google.")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->account()->isSignedIn(), 20000);
        QVERIFY(SendPipeline::canVerify(row(cut.id)));
        QCOMPARE(action(cut.id), BuildListModel::VerifyOnPlay);
    }

    // A track that cannot be read settles nothing: the row says so and still offers the check.
    void verifyWithUnreadableTrack() {
        BuildItem cut = takeIn();
        cut.status = BuildItem::Status::uploading;
        restartWith(cut);
        m_play->setOverride(FakePlay::Step::readTrack, FakePlay::htmlPage(403, 100));
        m_model->sending()->verify(cut.id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY_WITH_TIMEOUT(sendOver(cut.id), 20000);
        const BuildItem after = row(cut.id);
        QCOMPARE(after.status, BuildItem::Status::failed);
        QVERIFY2(after.detail && after.detail->startsWith(QStringLiteral(
                                     "Vérification sur Google Play impossible (Ce compte n'a pas "
                                     "le droit de publier")),
                 qPrintable(after.detail.value_or(QString())));
        QCOMPARE(action(cut.id), BuildListModel::VerifyOnPlay);
        QVERIFY(m_model->account()->isSignedIn());

        m_play->clearOverride(FakePlay::Step::readTrack);
        m_play->setPublishedTrack(
            package, QStringLiteral("internal"),
            QJsonArray{QJsonObject{{"status", "completed"}, {"versionCodes", QJsonArray{"3"}}}});
        QCOMPARE(actAndWait(cut.id).status, BuildItem::Status::sent);
    }

    // "Annuler" while the bundle goes up, over the real HTTP client: the transfer stops (the fake
    // would answer after 30 s), the edit is deleted, nothing is committed, and the row reads
    // "Envoi annulé" (ready, not failed), saved so.
    void cancelStopsTheSendAndCommitsNothing() {
        m_play->setDelay(FakePlay::Step::uploadChunk, 30000);
        const BuildItem item = takeIn();
        const QString id = item.id.toString(QUuid::WithoutBraces);
        m_model->sending()->send(item.id);
        QVERIFY(QTest::qWaitFor(
            [&] {
                sendOver(item.id);
                return m_play->requestCount(FakePlay::Step::uploadChunk) == 1;
            },
            10000));
        QCOMPARE(row(item.id).status, BuildItem::Status::uploading);
        m_model->sending()->cancel(id);
        QTRY_VERIFY_WITH_TIMEOUT(row(item.id).status != BuildItem::Status::uploading, 5000);
        const BuildItem cancelled = row(item.id);
        QCOMPARE(cancelled.status, BuildItem::Status::ready);
        QCOMPARE(cancelled.detail, std::optional<QString>(QStringLiteral("Envoi annulé")));
        QVERIFY(!m_model->sending()->isSending());
        QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
        QCOMPARE(m_play->openEdits(), 0);
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(), QStringLiteral("ready"));
        // The row can be sent again at once.
        m_play->setDelay(FakePlay::Step::uploadChunk, 0);
        QCOMPARE(sendAndWait(item.id).status, BuildItem::Status::sent);
        // A cancel for a row that is not being sent does nothing.
        m_model->sending()->cancel(id);
        QCOMPARE(row(item.id).status, BuildItem::Status::sent);
    }

    void twoSendsAtOnceEachWithItsOwnEdit() {
        const BuildItem first = takeIn();
        const BuildItem second = takeIn(QStringLiteral("second.aab"));
        int next = 100;
        m_play->setVersionCodeFunction(
            [&next](const FakeRequest &) { return std::optional<qint64>(next++); });
        // Two tracks: on one track the later commit replaces the earlier release, which the
        // read-back then rightly finds missing.
        m_model->sending()->send(first.id);
        m_model->sending()->setSelectedTrack(PlayTrack::alpha);
        m_model->sending()->send(second.id);
        QTRY_COMPARE_WITH_TIMEOUT(row(first.id).status, BuildItem::Status::sent, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(row(second.id).status, BuildItem::Status::sent, 20000);
        QCOMPARE(committedEdits().size(), 2);
        QVERIFY(row(first.id).versionCode != row(second.id).versionCode);
        QCOMPARE(m_oauth->tokenRequests().size(), 2);
    }
};

QTEST_MAIN(TestSendWorkflow)
#include "tst_sendworkflow.moc"
