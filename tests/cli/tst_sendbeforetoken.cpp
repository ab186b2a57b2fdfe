// `vantrove-cli send` with a bundle the pre-flight refuses by itself (unsigned, changed after
// signing, cut short, debuggable): refused as such before any request, the token's included,
// whether a sign-in is stored or not. The fake Google server records every request it gets:
// none reaches it, neither the token endpoint nor Play.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");

} // namespace

class TestSendBeforeToken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { StoredSecrets::remove(GoogleAuth::instance().refreshAccount); }
    void refusedBeforeAnyRequest_data();
    void refusedBeforeAnyRequest();
    void aSoundBundleStillAsksForTheToken();

private:
    QTemporaryDir m_dir;
};

void TestSendBeforeToken::refusedBeforeAnyRequest_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("signedIn");
    // The problem's kind in the JSON line; empty: the file is not read as a bundle.
    QTest::addColumn<QString>("kind");

    for (const bool signedIn : {false, true}) {
        const char *state = signedIn ? "signed in" : "signed out";
        QTest::addRow("unsigned, %s", state) << "unsigned" << signedIn << "unsigned";
        QTest::addRow("a member changed after signing, %s", state)
            << "changed" << signedIn << "signatureInvalid";
        QTest::addRow("debuggable, %s", state) << "debuggable" << signedIn << "debuggable";
        QTest::addRow("cut short, %s", state) << "truncated" << signedIn << "";
    }
}

void TestSendBeforeToken::refusedBeforeAnyRequest() {
    QFETCH(QString, shape);
    QFETCH(bool, signedIn);
    QFETCH(QString, kind);

    const QString path = m_dir.filePath(shape + QStringLiteral(".aab"));
    QFile::remove(path);
    const QByteArray manifest = AabBuilder::manifestFor(package, 57, QStringLiteral("1.0"));
    QString file;
    if (shape == QLatin1String("unsigned")) {
        file = AabBuilder::writeBundleWith(path, manifest);
    } else if (shape == QLatin1String("changed")) {
        file = AabBuilder::writeSignedBundleWith(path, manifest, {{"base/dex/classes.dex", "dex"}},
                                                 TestSigner::Key::release);
        QVERIFY(AabBuilder::replaceMember(file, "base/dex/classes.dex", "changed"));
    } else if (shape == QLatin1String("debuggable")) {
        using AabBuilder::Attribute;
        const QByteArray debuggable = AabBuilder::manifest(
            {Attribute::withText("package", package), Attribute::withDecimal("versionCode", 57)},
            {AabBuilder::elementNode(AabBuilder::element(
                "application",
                {Attribute::withText("debuggable", "true").inAndroidNamespace()}))});
        file = AabBuilder::writeSignedBundleWith(path, debuggable, {}, TestSigner::Key::release);
    } else {
        file = AabBuilder::writeSignedBundleWith(path, manifest, {{"base/dex/classes.dex",
                                                                   QByteArray(40000, 'd')}},
                                                 TestSigner::Key::release);
        QFile cut(file);
        QVERIFY(cut.resize(cut.size() / 2));
    }
    QVERIFY(!file.isEmpty());

    FakeServer server;
    QVERIFY(server.listen());
    FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
    oauth.addRefreshToken(refreshToken);
    FakePlay play(server);
    play.addApp(package);
    if (signedIn)
        StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    else
        StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());

    QProcessEnvironment env;
    oauth.addTo(env);
    play.addTo(env);
    const CliRunner::Result ran = CliRunner(CliRunner::Home::test)
                                      .cli({QStringLiteral("send"), file, QStringLiteral("--track"),
                                            QStringLiteral("production")},
                                           env);
    QCOMPARE(ran.exitCode, 1);
    // Not one request: the fake records everything that reaches it.
    const QList<FakeRequest> requests = server.requests();
    QVERIFY2(requests.isEmpty(), qPrintable(requests.isEmpty() ? QString() : requests.first().path));
    QVERIFY(oauth.tokenRequests().isEmpty());

    const QJsonObject line = QJsonDocument::fromJson(ran.out).object();
    const QString error = line.value(QStringLiteral("error")).toString();
    QVERIFY2(!error.isEmpty(), ran.out.constData());
    QVERIFY2(!error.contains(QStringLiteral("Non connecté")), qPrintable(error));
    if (kind.isEmpty())
        return;
    QCOMPARE(line.value(QStringLiteral("refusal")).toString(), QStringLiteral("preflight"));
    const QJsonArray problems = line.value(QStringLiteral("problems")).toArray();
    QStringList kinds;
    for (const QJsonValue &problem : problems)
        kinds.append(problem.toObject().value(QStringLiteral("kind")).toString());
    QVERIFY2(kinds.contains(kind), qPrintable(kinds.join(QLatin1Char(' '))));
    // The row says why, as after a sign-in.
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().status, BuildItem::Status::failed);
    QCOMPARE(history.first().refusal, Refusal(Refusal::preflight));
}

// The other side: a bundle the pre-flight lets through still needs the sign-in, and says so
// when there is none (nothing written to the history).
void TestSendBeforeToken::aSoundBundleStillAsksForTheToken() {
    const QString file = AabBuilder::writeSignedBundleWith(
        m_dir.filePath(QStringLiteral("sound.aab")),
        AabBuilder::manifestFor(package, 57, QStringLiteral("1.0")), {}, TestSigner::Key::release);
    QVERIFY(!file.isEmpty());
    FakeServer server;
    QVERIFY(server.listen());
    FakeOAuth oauth(server, QStringLiteral("client-id"), QStringLiteral("client-secret"));
    FakePlay play(server);
    play.addApp(package);
    StoredSecrets::remove(GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
    QProcessEnvironment env;
    oauth.addTo(env);
    play.addTo(env);
    const CliRunner::Result ran =
        CliRunner(CliRunner::Home::test)
            .cli({QStringLiteral("send"), file, QStringLiteral("--track"), QStringLiteral("internal")},
                 env);
    QCOMPARE(ran.exitCode, 1);
    QCOMPARE(QJsonDocument::fromJson(ran.out).object().value(QStringLiteral("error")).toString(),
             QStringLiteral("Non connecté à Google"));
    QVERIFY(ran.errText().contains(QStringLiteral("Vérification du bundle…")));
    QVERIFY(Storage::read().isEmpty());
    QVERIFY(play.edits().isEmpty());
}

QTEST_GUILESS_MAIN(TestSendBeforeToken)
#include "tst_sendbeforetoken.moc"
