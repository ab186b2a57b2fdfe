// `vantrove-cli send` to any track Play holds for the app, and `--validate-only`, run as a
// script runs them against the local fake Google server: where the release lands (read back
// with `vantrove-cli tracks` and from the fake's own state), the usage error for a track the
// app lacks, and a dry run that commits nothing and leaves no edit open.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "liveapp.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.tracks");
const QString refreshToken = QStringLiteral("1//stored-refresh");

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

} // namespace

class TestSendTracks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sendsToATrackOfTheApp_data();
    void sendsToATrackOfTheApp();
    void trackTheAppLacksIsAUsageError_data();
    void trackTheAppLacksIsAUsageError();
    void validateOnlyCommitsNothing();
    void validateOnlyRefusedSaysWhy();

private:
    Run run(const QStringList &arguments);
    // The fake numbers the access tokens it issues: the next one is the one Play accepts.
    void expectNextToken();
    QString bundle(qint64 versionCode);

    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestSendTracks::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Canaux")}});
    m_play->addTrack(package, QStringLiteral("qa"));
    m_play->addTrack(package, QStringLiteral("wear:production"));
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
}

void TestSendTracks::expectNextToken() {
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
}

QString TestSendTracks::bundle(qint64 versionCode) {
    return AabBuilder::writeBundle(m_dir.filePath(QStringLiteral("app-%1.aab").arg(versionCode)),
                                   package, versionCode, QStringLiteral("1.0"));
}

Run TestSendTracks::run(const QStringList &arguments) {
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    const CliRunner::Result ran = CliRunner(CliRunner::Home::test).cli(arguments, env);
    return Run{ran.exitCode, ran.out, ran.errText()};
}

void TestSendTracks::sendsToATrackOfTheApp_data() {
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("label");
    QTest::newRow("closed-testing track") << "qa" << "qa";
    QTest::newRow("wear production") << "wear:production" << "Wear OS · Production";
}

// The release lands on the track named, as Play and `vantrove-cli tracks` read it back; the
// track's check and the send share one sign-in.
void TestSendTracks::sendsToATrackOfTheApp() {
    QFETCH(QString, track);
    QFETCH(QString, label);
    const QString file = bundle(57);
    expectNextToken();
    const Run sent = run({"send", file, "--track", track});
    QCOMPARE(sent.status, 0);
    const QJsonObject line = QJsonDocument::fromJson(sent.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("sent"));
    QCOMPARE(line.value("track").toString(), track);
    QVERIFY2(sent.err.contains(QStringLiteral("Assignation au canal ") + label + "…"),
             qPrintable(sent.err));
    QCOMPARE(m_oauth->issuedAccessTokens().size(), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::listTracks), 1);
    QCOMPARE(liveapp::shapeOf(m_play->publishedTrack(package, track)),
             QStringLiteral("57:completed"));
    QCOMPARE(m_play->publishedTrack(package, QStringLiteral("production")), QJsonArray());
    QCOMPARE(m_play->openEdits(), 0);
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().track, track);
    QCOMPARE(history.first().status, BuildItem::Status::sent);

    expectNextToken();
    const Run listed = run({"tracks", package});
    QCOMPARE(listed.status, 0);
    bool found = false;
    for (const QByteArray &json : listed.out.split('\n')) {
        const QJsonObject read = QJsonDocument::fromJson(json).object();
        if (read.value("track").toString() != track)
            continue;
        found = true;
        const QJsonArray releases = read.value("releases").toArray();
        QCOMPARE(releases.size(), 1);
        QCOMPARE(releases.first().toObject().value("versionCodes").toArray().first().toInteger(),
                 57);
    }
    QVERIFY2(found, listed.out.constData());
}

void TestSendTracks::trackTheAppLacksIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("send") << QStringList{"send", "@FILE@", "--track", "tv:production"} << "";
    QTest::newRow("promote") << QStringList{"promote", package, "41", "--to", "tv:production"}
                             << "--to : ";
}

// A well-formed name the app does not have: one read of the app's tracks, then a usage error
// naming those it has; nothing uploaded, no edit left open, no history row.
void TestSendTracks::trackTheAppLacksIsAUsageError() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, prefix);
    arguments.replaceInStrings(QStringLiteral("@FILE@"), bundle(57));
    expectNextToken();
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY(result.out.isEmpty());
    const QString expected = prefix + QStringLiteral("Canal inconnu de Google Play pour cette "
                                                     "application : « tv:production ». Ses "
                                                     "canaux : ");
    // After the progress of the read, the one line of the usage error.
    QString named;
    for (const QString &errLine : result.err.split('\n')) {
        if (errLine.startsWith(expected))
            named = errLine;
    }
    QVERIFY2(!named.isEmpty(), qPrintable(result.err));
    for (const char *held : {"internal", "alpha", "beta", "production", "qa", "wear:production"})
        QVERIFY2(named.contains(QString::fromLatin1(held)), qPrintable(named));
    QVERIFY(result.err.contains(QStringLiteral("Usage : vantrove-cli ") + arguments.first()));
    QCOMPARE(m_play->requestCount(FakePlay::Step::listTracks), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(m_play->openEdits(), 0);
    QVERIFY(Storage::read().isEmpty());
}

// The whole send, Play's checks in place of the commit: nothing committed, the edit deleted,
// the bundle's own row untouched, and a row of its own that is never sent again.
void TestSendTracks::validateOnlyCommitsNothing() {
    const QString file = bundle(57);
    expectNextToken();
    const Run checked = run({"send", file, "--track", "wear:production", "--validate-only"});
    QCOMPARE(checked.status, 0);
    const QJsonObject line = QJsonDocument::fromJson(checked.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("validated"));
    QCOMPARE(line.value("validateOnly").toBool(), true);
    QCOMPARE(line.value("versionCode").toInt(), 57);
    QVERIFY(!line.contains("error"));
    const QStringList lines = checked.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.last(),
             QStringLiteral("Google Play accepterait cet envoi (rien n'a été publié)."));
    QVERIFY(lines.contains(QStringLiteral("Vérification par Google Play…")));
    QVERIFY(!lines.contains(QStringLiteral("Validation…")));
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::validate), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    QCOMPARE(m_play->publishedTrack(package, QStringLiteral("wear:production")), QJsonArray());
    QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::validated);
    QCOMPARE(history.first().track, QStringLiteral("wear:production"));

    // The real send afterwards is a row of its own: the dry run's stays as it was.
    expectNextToken();
    QCOMPARE(run({"send", file, "--track", "wear:production"}).status, 0);
    history = Storage::read();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.first().status, BuildItem::Status::sent);
    QCOMPARE(history.last().status, BuildItem::Status::validated);
    QCOMPARE(liveapp::shapeOf(m_play->publishedTrack(package, QStringLiteral("wear:production"))),
             QStringLiteral("57:completed"));
}

// Play refuses the validation (an app still in draft takes only draft releases): the line and
// the row say so, with Play's refusal read as the commit's would be; still nothing open.
void TestSendTracks::validateOnlyRefusedSaysWhy() {
    m_play->setDraftApp(package);
    expectNextToken();
    const Run checked = run({"send", bundle(57), "--track", "qa", "--validate-only"});
    QCOMPARE(checked.status, 1);
    const QJsonObject line = QJsonDocument::fromJson(checked.out).object();
    QCOMPARE(line.value("status").toString(), QStringLiteral("failed"));
    QCOMPARE(line.value("validateOnly").toBool(), true);
    const QString error = line.value("error").toString();
    QVERIFY2(error.contains(QStringLiteral("brouillon")), qPrintable(error));
    QCOMPARE(m_play->requestCount(FakePlay::Step::validate), 1);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::validated);
    QCOMPARE(history.first().detail, std::optional<QString>(error));
    QCOMPARE(history.first().refusal, std::optional<Refusal>(Refusal::draftApp));
}

QTEST_GUILESS_MAIN(TestSendTracks)
#include "tst_sendtracks.moc"
