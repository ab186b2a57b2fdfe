// `vantrove-cli send` run by an English-speaking user (LANG=en_US.UTF-8) against the fake Play:
// the progress lines, a refusal of Play and a refusal of the pre-flight come in English, with
// English typography and dates, and Google's own sentence stays beside them as Google wrote it.
// The French texts of the same runs are those of the other send tests, under LANG=C.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "storage.h"
#include "storedsecrets.h"
#include "testsigner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString package = QStringLiteral("com.example.app");
const QString refreshToken = QStringLiteral("1//stored-refresh");

// Whether a text still carries French typography: a no-break space before a colon or inside
// guillemets, a narrow one before ; ? !
bool hasFrenchTypography(const QString &text) {
    return text.contains(QChar(0x00a0)) || text.contains(QChar(0x202f)) ||
           text.contains(QChar(0x00ab)) || text.contains(QChar(0x00bb));
}

} // namespace

Q_DECLARE_METATYPE(FakePlay::Refusal)

class TestSendLanguage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sentInEnglish();
    void playRefusalInEnglish_data();
    void playRefusalInEnglish();
    void preflightRefusalInEnglish_data();
    void preflightRefusalInEnglish();

private:
    [[nodiscard]] CliRunner::Result send(const QString &file, const QString &track);

    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
};

void TestSendLanguage::init() {
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->addApp(package, {{QStringLiteral("en-US"), QStringLiteral("My app")}});
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
    m_play->setExpectedToken(QStringLiteral("ya29.fake-access-1"));
}

CliRunner::Result TestSendLanguage::send(const QString &file, const QString &track) {
    CliRunner runner(CliRunner::Home::test);
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        runner.removeVariable(QString::fromLatin1(name));
    runner.setVariable(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    return runner.cli({QStringLiteral("send"), file, QStringLiteral("--track"), track}, env);
}

// The progress lines of a whole send, in order; the track's name is not this test's.
void TestSendLanguage::sentInEnglish() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("app.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    const CliRunner::Result result = send(file, QStringLiteral("beta"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.errText()));
    const QStringList lines = result.errText().split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 9, qPrintable(result.errText()));
    // The first line and the outcome are the command line's own; the rest is the send's.
    QCOMPARE(lines.mid(1, 4), (QStringList{"Checking the bundle…", "Preparing…",
                                           "Creating an edit…", "Uploading the AAB…"}));
    QVERIFY2(lines.at(5).startsWith(QStringLiteral("Assigning to the ")) &&
                 lines.at(5).endsWith(QStringLiteral(" track…")),
             qPrintable(lines.at(5)));
    QCOMPARE(lines.mid(6, 2), (QStringList{"Committing…", "Checking on Google Play…"}));
}

void TestSendLanguage::playRefusalInEnglish_data() {
    QTest::addColumn<FakePlay::Refusal>("refusal");
    QTest::addColumn<QString>("error");
    QTest::newRow("permission denied")
        << FakePlay::Refusal::permissionDenied
        << QStringLiteral("This account is not allowed to publish the app com.example.app: in the "
                          "Play Console, “Users and permissions”, invite this account (or the "
                          "service account) with the permission to release versions, then try "
                          "again.");
    QTest::newRow("app unknown")
        << FakePlay::Refusal::packageNotFound
        << QStringLiteral("The app com.example.app does not exist on Google Play for this "
                          "account: create it first in the Play Console with this account, or "
                          "sign in with the account that manages it.");
    QTest::newRow("anything else")
        << FakePlay::Refusal::invalidArgument
        << QStringLiteral("Google Play refused the request (HTTP 400): Google's detail is given "
                          "beside. Fix what it says, then try again.");
}

void TestSendLanguage::playRefusalInEnglish() {
    QFETCH(FakePlay::Refusal, refusal);
    QFETCH(QString, error);
    m_play->setOverride(FakePlay::Step::insertEdit, FakePlay::refusal(refusal));
    const QString file = AabBuilder::writeBundle(m_dir.filePath("app.aab"), package, 57,
                                                 QStringLiteral("1.0"));
    const CliRunner::Result result = send(file, QStringLiteral("beta"));
    QCOMPARE(result.exitCode, 1);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("error").toString(), error);
    QVERIFY2(result.errText().contains(error), qPrintable(result.errText()));
    QVERIFY(result.errText().contains(QStringLiteral("Creating an edit…")));
    // Google's sentence is kept as Google wrote it, beside the text.
    const QList<BuildItem> history = Storage::read();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().detail, std::optional(error));
    QCOMPARE(history.first().googleMessage, std::optional(FakePlay::refusalMessage(refusal)));
}

void TestSendLanguage::preflightRefusalInEnglish_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a regular expression matching the whole message
    QTest::newRow("unsigned")
        << "unsigned" << "unsigned"
        << QRegularExpression::escape(
               "Unsigned bundle: sign it with your upload key before sending it.");
    // The date of Play's rule in English ("31 August 2025"), never in French ("31 août 2025").
    QTest::newRow("target too low")
        << "old" << "targetSdkTooLow"
        << QStringLiteral("targetSdkVersion 33 too low: since [1-9][0-9]? [A-Z][a-z]+ 20[0-9]{2}, "
                          "Google Play requires at least [0-9]+ for an update; increase "
                          "targetSdkVersion in the build\\.");
}

void TestSendLanguage::preflightRefusalInEnglish() {
    QFETCH(QString, shape);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(shape + ".aab");
    QString file;
    if (shape == "unsigned") {
        file = AabBuilder::writeBundleWith(
            path, AabBuilder::manifestFor(package, 57, QStringLiteral("1.0")));
    } else {
        using AabBuilder::Attribute;
        const QByteArray manifest = AabBuilder::manifest(
            {Attribute::withText("package", package), Attribute::withDecimal("versionCode", 57)},
            {AabBuilder::elementNode(AabBuilder::element(
                "uses-sdk", {Attribute::withText("targetSdkVersion", "33").inAndroidNamespace()}))});
        file = AabBuilder::writeSignedBundleWith(path, manifest, {}, TestSigner::Key::release);
    }
    QVERIFY(!file.isEmpty());
    const CliRunner::Result result = send(file, QStringLiteral("production"));
    QCOMPARE(result.exitCode, 1);
    const QJsonArray problems =
        QJsonDocument::fromJson(result.out).object().value("problems").toArray();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.at(0).toObject().value("kind").toString(), kind);
    const QString text = problems.at(0).toObject().value("message").toString();
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message)).match(text).hasMatch(),
             qPrintable(text));
    QVERIFY2(!hasFrenchTypography(text), qPrintable(text));
    QVERIFY(result.errText().contains(QStringLiteral("Checking the bundle…")));
    QVERIFY(!result.errText().contains(QStringLiteral("Uploading the AAB…")));
    QVERIFY(m_play->uploads().isEmpty());
}

QTEST_GUILESS_MAIN(TestSendLanguage)
#include "tst_sendlanguage.moc"
