// Sending a row to Play through the model: progress texts, the row's end states, and what a
// send must not disturb. Runs against the fake OAuth and Play servers through the real stack.
#include "aabbuilder.h"
#include "appmodel.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "startup.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    BuildItem takeIn(const QString &name = QStringLiteral("app.aab")) {
        const QString path =
            AabBuilder::writeBundle(m_files.filePath(name), package, 3, QStringLiteral("1.0"));
        const int before = m_model->items().size();
        m_model->handleDroppedFile(QUrl::fromLocalFile(path));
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

    // The history as written once the model's saves have reached the disk.
    [[nodiscard]] QJsonArray savedRows() const {
        if (!QTest::qWaitFor([this] { return !m_model->isSaving(); }, 10000))
            return {};
        QFile file(Storage::fileURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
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

        qputenv("VANTROVE_GOOGLE_CLIENT_ID", "client-id");
        qputenv("VANTROVE_GOOGLE_CLIENT_SECRET", "client-secret");
        qputenv("VANTROVE_GOOGLE_TOKEN_URL", m_oauth->tokenUrl().toEncoded());
        qputenv("VANTROVE_PLAY_API_BASE",
                m_server->url(QStringLiteral("/androidpublisher/v3")).toEncoded());
        qputenv("VANTROVE_PLAY_UPLOAD_BASE",
                m_server->url(QStringLiteral("/upload/androidpublisher/v3")).toEncoded());
        qputenv("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
        StoredSecrets::setString(QStringLiteral("1//refresh"), GoogleAuth::shared().refreshAccount);

        m_model = std::make_unique<AppModel>(Updater::InstallTarget{std::nullopt, [] {}});
        startUp(*m_model);
        QVERIFY(m_model->isSignedIn());
        m_progressSeen.clear();
        connect(m_model.get(), &AppModel::progressByIDChanged, this, [this] {
            for (const QString &text : m_model->progressByID()) {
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
        m_model->setSelectedTrack(PlayTrack::beta);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        m_model->send(item);

        QCOMPARE(row(item.id).status, BuildItem::Status::uploading);
        QCOMPARE(row(item.id).track, QStringLiteral("beta"));
        QCOMPARE(m_model->progressByID().value(item.id), QStringLiteral("Préparation…"));
        // Saved as uploading before any work: a send cut off comes back as interrupted.
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(),
                 QStringLiteral("uploading"));
        QCOMPARE(savedRows().at(0).toObject().value("track").toString(), QStringLiteral("beta"));
        QVERIFY(m_model->isSending());

        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!m_model->isSending());
        QCOMPARE(
            m_progressSeen,
            (QStringList{QStringLiteral("Préparation…"), QStringLiteral("Création d'une révision…"),
                         QStringLiteral("Upload de l'AAB…"),
                         QStringLiteral("Assignation au canal Test ouvert (bêta)…"),
                         QStringLiteral("Validation…")}));
        QVERIFY(m_model->progressByID().isEmpty());

        const BuildItem sent = row(item.id);
        QCOMPARE(sent.track, QStringLiteral("beta"));
        QCOMPARE(sent.versionCode, std::optional<qint64>(57));
        QCOMPARE(sent.appName, std::optional<QString>(QStringLiteral("Mon appli")));
        QVERIFY(!sent.detail);
        QVERIFY(sent.date >= before && sent.date <= QDateTime::currentDateTimeUtc());

        // Play saw the whole road: one committed edit with 57 on beta, the exact file uploaded.
        QCOMPARE(m_play->edits().size(), 1);
        QVERIFY(m_play->edits().at(0).committed);
        QCOMPARE(m_play->edits().at(0).trackReleases.value(QStringLiteral("beta")), 57);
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
    void isSendingCoversOverlappingSends() {
        const BuildItem first = takeIn(QStringLiteral("one.aab"));
        const BuildItem second = takeIn(QStringLiteral("two.aab"));
        m_play->setDelay(FakePlay::Step::commit, 300);
        QSignalSpy changes(m_model.get(), &AppModel::isSendingChanged);
        QVERIFY(!m_model->isSending());
        m_model->send(first);
        m_model->send(second);
        m_model->send(first); // already running: nothing more
        QVERIFY(m_model->isSending());
        QCOMPARE(changes.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(row(first.id).status != BuildItem::Status::uploading &&
                                     row(second.id).status != BuildItem::Status::uploading,
                                 20000);
        QVERIFY(!m_model->isSending());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(m_play->edits().size(), 2);
    }

    void failureAtUploadKeepsDateAndVersionCode() {
        const BuildItem item = takeIn();
        m_play->setOverride(FakePlay::Step::upload, FakePlay::htmlPage(400, 1000));
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        const BuildItem failed = row(item.id);
        QVERIFY(failed.detail);
        QVERIFY(failed.detail->startsWith(QStringLiteral("HTTP 400 ")));
        QCOMPARE(failed.date, item.date);
        QCOMPARE(failed.versionCode, item.versionCode);
        QCOMPARE(failed.track, QStringLiteral("internal"));
        QVERIFY(m_model->progressByID().isEmpty());
        QCOMPARE(savedRows().at(0).toObject().value("status").toString(), QStringLiteral("failed"));
        QVERIFY(!m_play->edits().at(0).committed);
    }

    void retryKeepsTheOldTextUntilTheEnd() {
        const BuildItem item = takeIn();
        m_play->setOverride(FakePlay::Step::commit,
                            FakePlay::googleError(403, QStringLiteral("Refusé."),
                                                  QStringLiteral("PERMISSION_DENIED")));
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QCOMPARE(row(item.id).detail, std::optional<QString>(QStringLiteral("Refusé.")));

        m_play->clearOverride(FakePlay::Step::commit);
        m_play->setDelay(FakePlay::Step::upload, 500);
        m_model->send(row(item.id));
        QCOMPARE(row(item.id).status, BuildItem::Status::uploading);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->progressByID().value(item.id),
                                  QStringLiteral("Upload de l'AAB…"), 20000);
        QCOMPARE(row(item.id).detail, std::optional<QString>(QStringLiteral("Refusé.")));
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!row(item.id).detail);
    }

    void trackChosenLaterDoesNotChangeARunningSend() {
        const BuildItem item = takeIn();
        m_model->setSelectedTrack(PlayTrack::alpha);
        m_play->setDelay(FakePlay::Step::upload, 500);
        m_model->send(item);
        m_model->setSelectedTrack(PlayTrack::production);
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
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(m_model->progressByID().value(item.id),
                                  QStringLiteral("Upload de l'AAB…"), 20000);
        m_model->remove(item);
        QCOMPARE(m_model->items(), QList<BuildItem>{other});
        // The send goes on and commits, but finds no row at its end.
        QTRY_VERIFY_WITH_TIMEOUT(!m_play->edits().isEmpty() && m_play->edits().at(0).committed,
                                 20000);
        QTRY_VERIFY(m_model->progressByID().isEmpty());
        QCOMPARE(m_model->items(), QList<BuildItem>{other});
        QCOMPARE(savedRows().size(), 1);
    }

    void bundleDeletedSinceIntake() {
        const BuildItem item = takeIn();
        QVERIFY(QFile::remove(item.filePath));
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QVERIFY(row(item.id).detail);
        QVERIFY(!row(item.id).detail->isEmpty());
        QVERIFY(m_play->uploads().isEmpty());
    }

    void tokenFailureGivesTheSignInText() {
        const BuildItem item = takeIn();
        StoredSecrets::remove(GoogleAuth::shared().refreshAccount);
        m_model->send(item);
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
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::failed, 20000);
        QCOMPARE(row(item.id).detail,
                 std::optional<QString>(QStringLiteral(
                     "Connexion à Google expirée ou révoquée : reconnecte-toi à Google.")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isSignedIn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !StoredSecrets::get(GoogleAuth::shared().refreshAccount).has_value(), 20000);
        QVERIFY(m_play->edits().isEmpty());
    }

    void busyUploadShowsItsRetryThenSends() {
        const BuildItem item = takeIn();
        m_play->failUploadChunks(1, 503);
        m_model->send(item);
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
        m_model->send(item);
        QTRY_COMPARE_WITH_TIMEOUT(row(item.id).status, BuildItem::Status::sent, 20000);
        QVERIFY(!row(item.id).appName);
        QCOMPARE(row(item.id).versionCode, std::optional<qint64>(57));
    }

    void signedOutOrUnknownRowDoesNothing() {
        const BuildItem item = takeIn();
        m_model->setIsSignedIn(false);
        m_model->send(item);
        QCOMPARE(row(item.id).status, BuildItem::Status::ready);
        QVERIFY(m_model->progressByID().isEmpty());

        m_model->setIsSignedIn(true);
        BuildItem stranger = item;
        stranger.id = QUuid::createUuid();
        m_model->send(stranger);
        QCOMPARE(row(item.id).status, BuildItem::Status::ready);
        QVERIFY(m_model->progressByID().isEmpty());
        QTest::qWait(200);
        QVERIFY(m_oauth->tokenRequests().isEmpty());
    }

    void twoSendsAtOnceEachWithItsOwnEdit() {
        const BuildItem first = takeIn();
        const BuildItem second = takeIn(QStringLiteral("second.aab"));
        int next = 100;
        m_play->setVersionCodeFunction(
            [&next](const FakeRequest &) { return std::optional<qint64>(next++); });
        m_model->send(first);
        m_model->send(second);
        QTRY_COMPARE_WITH_TIMEOUT(row(first.id).status, BuildItem::Status::sent, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(row(second.id).status, BuildItem::Status::sent, 20000);
        QCOMPARE(m_play->edits().size(), 2);
        QVERIFY(row(first.id).versionCode != row(second.id).versionCode);
        QCOMPARE(m_oauth->tokenRequests().size(), 2);
    }
};

QTEST_MAIN(TestSendWorkflow)
#include "tst_sendworkflow.moc"
