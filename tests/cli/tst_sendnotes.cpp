// `vantrove-cli send` with notes in several languages and a release name, run as a script runs
// it against the fake Play: notes read from fastlane's and the Gradle plugin's folders and from
// single files, a language the app has no listing in refused before the upload, bad files and
// names refused before anything is asked of Google.
#include "aabbuilder.h"
#include "clirunner.h"
#include "fakeoauth.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "googleauth.h"
#include "liveapp.h"
#include "storage.h"
#include "storedsecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Files = QMap<QString, QByteArray>; // path under the notes folder -> bytes
Q_DECLARE_METATYPE(Files)

namespace {

const QString package = QStringLiteral("com.example.notes");
const QString refreshToken = QStringLiteral("1//stored-refresh");

} // namespace

class TestSendNotes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void folderLayoutsReachTheRelease_data();
    void folderLayoutsReachTheRelease();
    void unlistedLanguageIsRefusedBeforeTheUpload();
    void twoTextsForTheDefaultLanguageAreRefused();
    void badNotesAndNamesAreUsageErrors_data();
    void badNotesAndNamesAreUsageErrors();
    void promotionIsNamedAndTracksShowIt();

private:
    CliRunner::Result send(const QStringList &arguments);
    CliRunner::Result cli(const QStringList &arguments);
    QString writeFiles(const Files &files);
    [[nodiscard]] QJsonObject committedRelease(const QString &track) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeOAuth> m_oauth;
    std::unique_ptr<FakePlay> m_play;
    QString m_bundle;
};

void TestSendNotes::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_oauth = std::make_unique<FakeOAuth>(*m_server, QStringLiteral("client-id"),
                                          QStringLiteral("client-secret"));
    m_oauth->addRefreshToken(refreshToken);
    m_play = std::make_unique<FakePlay>(*m_server);
    // The default language's listing first, as Play lists them; de-DE has none.
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Mes notes")},
                             {QStringLiteral("en-US"), QStringLiteral("My notes")}});
    m_play->setVersionCode(57);
    StoredSecrets::setString(refreshToken, GoogleAuth::instance().refreshAccount);
    QFile::remove(Storage::filePath());
    m_bundle = AabBuilder::writeBundle(m_dir->filePath("app.aab"), package, 57,
                                       QStringLiteral("4.2"));
}

CliRunner::Result TestSendNotes::send(const QStringList &arguments) {
    return cli(QStringList{"send", m_bundle} + arguments);
}

CliRunner::Result TestSendNotes::cli(const QStringList &arguments) {
    // The fake numbers the access tokens it issues: the next one opens Play.
    m_play->setExpectedToken(
        QStringLiteral("ya29.fake-access-%1").arg(m_oauth->issuedAccessTokens().size() + 1));
    QProcessEnvironment env;
    m_oauth->addTo(env);
    m_play->addTo(env);
    return CliRunner(CliRunner::Home::test).cli(arguments, env);
}

QString TestSendNotes::writeFiles(const Files &files) {
    const QString root = m_dir->filePath("notes");
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = root + QLatin1Char('/') + file.key();
        if (!QDir().mkpath(QFileInfo(path).path()))
            return {};
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size())
            return {};
    }
    QDir().mkpath(root);
    return root;
}

QJsonObject TestSendNotes::committedRelease(const QString &track) const {
    for (const FakePlay::Edit &edit : m_play->edits()) {
        if (edit.committed)
            return edit.tracks.value(track).first().toObject();
    }
    return {};
}

// Each layout's own file wins over its default one; a language folder with neither gives no
// notes; the default language's text is kept under releaseNotes on the row, the others beside.
void TestSendNotes::folderLayoutsReachTheRelease_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("french");
    QTest::addColumn<QString>("english");

    QTest::newRow("fastlane, the version's own file")
        << Files{{"fr-FR/changelogs/57.txt", "Corrige « l'export »\n"},
                 {"fr-FR/changelogs/default.txt", "Générique"},
                 {"fr-FR/title.txt", "Mes notes"},
                 {"en-US/changelogs/56.txt", "Older"},
                 {"en-US/changelogs/default.txt", "Fixes the export"}}
        << "beta" << QStringLiteral("Corrige « l'export »") << QStringLiteral("Fixes the export");
    QTest::newRow("Gradle plugin, the track's own file")
        << Files{{"fr-FR/beta.txt", "Pour les testeurs 🚀"},
                 {"fr-FR/default.txt", "Pour tous"},
                 {"en-US/default.txt", "For everyone"},
                 {"en-US/production.txt", "Not this track"}}
        << "beta" << QStringLiteral("Pour les testeurs 🚀") << QStringLiteral("For everyone");
    QTest::newRow("a language folder without a file for this send")
        << Files{{"fr-FR/changelogs/default.txt", "Corrections"},
                 {"de-DE/changelogs/12.txt", "Nicht diese Version"}}
        << "internal" << QStringLiteral("Corrections") << QString();
}

void TestSendNotes::folderLayoutsReachTheRelease() {
    QFETCH(Files, files);
    QFETCH(QString, track);
    QFETCH(QString, french);
    QFETCH(QString, english);
    const QString folder = writeFiles(files);
    QVERIFY(!folder.isEmpty());

    const CliRunner::Result result =
        send({"--track", track, "--notes-dir", folder, "--name", "  Printemps 4.2  "});
    QVERIFY2(result.exitCode == 0, qPrintable(result.errText()));
    QCOMPARE(QJsonDocument::fromJson(result.out).object().value("status").toString(),
             QStringLiteral("sent"));
    QVERIFY2(result.errText().contains(QStringLiteral("Création d'une révision…\nLecture des "
                                                       "langues des fiches…\nUpload de l'AAB…")),
             qPrintable(result.errText()));

    // What reached Play: every text under its language, the default one first, and the name
    // trimmed; the read-back found them (the row is sent, not unconfirmed).
    const QJsonObject release = committedRelease(track);
    QCOMPARE(release.value("name").toString(), QStringLiteral("Printemps 4.2"));
    QJsonArray expected{QJsonObject{{"language", "fr-FR"}, {"text", french}}};
    if (!english.isEmpty())
        expected.append(QJsonObject{{"language", "en-US"}, {"text", english}});
    QCOMPARE(release.value("releaseNotes").toArray(), expected);
    QCOMPARE(m_play->openEdits(), 0);

    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, BuildItem::Status::sent);
    QCOMPARE(rows.first().releaseNotes, std::optional(french));
    QCOMPARE(rows.first().releaseName, std::optional(QStringLiteral("Printemps 4.2")));
    if (english.isEmpty())
        QVERIFY(!rows.first().releaseNotesByLanguage);
    else
        QCOMPARE(rows.first().releaseNotesByLanguage,
                 std::optional(QMap<QString, QString>{{"en-US", english}}));
}

// de-DE has no listing: known once the listings are read in the send's edit, before a byte of
// the bundle goes out; the edit is deleted again.
void TestSendNotes::unlistedLanguageIsRefusedBeforeTheUpload() {
    const QString folder = writeFiles({{"fr-FR/changelogs/default.txt", "Corrections"},
                                       {"de-DE/changelogs/default.txt", "Korrekturen"}});
    const QString english = m_dir->filePath("en.txt");
    QFile file(english);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Fixes") == 5);
    file.close();

    const CliRunner::Result result =
        send({"--track", "beta", "--notes-dir", folder, "--notes-file", "en-US=" + english});
    QCOMPARE(result.exitCode, 1);
    const QString error = QJsonDocument::fromJson(result.out).object().value("error").toString();
    QVERIFY2(error.contains(QStringLiteral("la langue de-DE n'a pas de fiche")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("fr-FR, en-US")), qPrintable(error));
    // The title's read, then the languages'.
    QCOMPARE(m_play->requestCount(FakePlay::Step::listings), 2);
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(m_play->requestCount(FakePlay::Step::uploadChunk), 0);
    QCOMPARE(m_play->requestCount(FakePlay::Step::commit), 0);
    QCOMPARE(m_play->openEdits(), 0);
    const QList<BuildItem> rows = Storage::read();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, BuildItem::Status::failed);
    QCOMPARE(rows.first().detail, std::optional(error));
}

// --notes is the default language's text: a file for that same language is a second one.
void TestSendNotes::twoTextsForTheDefaultLanguageAreRefused() {
    const QString folder = writeFiles({{"fr-FR/default.txt", "Corrections"}});
    const CliRunner::Result result =
        send({"--track", "beta", "--notes", "Autres corrections", "--notes-dir", folder});
    QCOMPARE(result.exitCode, 1);
    const QString error = QJsonDocument::fromJson(result.out).object().value("error").toString();
    QVERIFY2(error.contains(QStringLiteral("Deux textes de notes pour fr-FR")), qPrintable(error));
    QCOMPARE(m_play->requestCount(FakePlay::Step::upload), 0);
    QCOMPARE(m_play->openEdits(), 0);
}

void TestSendNotes::badNotesAndNamesAreUsageErrors_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("arguments"); // NOTES stands for the notes folder
    QTest::addColumn<QString>("says");

    QTest::newRow("file not UTF-8")
        << Files{{"fr-FR/default.txt", "Corrig\xe9"}} << QStringList{"--notes-dir", "NOTES"}
        << QStringLiteral("--notes-dir : le fichier de notes NOTES/fr-FR/default.txt n'est pas en "
                          "UTF-8");
    QTest::newRow("UTF-8 cut in the middle of a character")
        << Files{{"en.txt", "Fixes \xf0\x9f\x9a"}} << QStringList{"--notes-file", "en-US=NOTES/en.txt"}
        << QStringLiteral("n'est pas en UTF-8");
    QTest::newRow("file missing")
        << Files{} << QStringList{"--notes-file", "en-US=NOTES/absent.txt"}
        << QStringLiteral("--notes-file : le fichier de notes NOTES/absent.txt n'existe pas.");
    QTest::newRow("file over 500 characters, named by its language")
        << Files{{"en-US/changelogs/default.txt", QByteArray(501, 'x')}}
        << QStringList{"--notes-dir", "NOTES"}
        << QStringLiteral("Les notes de version en en-US font 501 caractères");
    QTest::newRow("no language before the file")
        << Files{{"en.txt", "Fixes"}} << QStringList{"--notes-file", "NOTES/en.txt"}
        << QStringLiteral("--notes-file : --notes-file attend LANGUE=FICHIER");
    QTest::newRow("not a language")
        << Files{{"en.txt", "Fixes"}} << QStringList{"--notes-file", "english=NOTES/en.txt"}
        << QStringLiteral("« english » n'est pas une langue");
    QTest::newRow("one language twice")
        << Files{{"en.txt", "Fixes"}, {"en-US/default.txt", "Other fixes"}}
        << QStringList{"--notes-file", "en-US=NOTES/en.txt", "--notes-dir", "NOTES"}
        << QStringLiteral("Deux textes de notes pour la langue en-US");
    QTest::newRow("notes folder is a file")
        << Files{{"en.txt", "Fixes"}} << QStringList{"--notes-dir", "NOTES/en.txt"}
        << QStringLiteral("--notes-dir : NOTES/en.txt n'est pas un dossier.");
    QTest::newRow("name of 51 characters")
        << Files{} << QStringList{"--name", QString(51, QLatin1Char('n'))}
        << QStringLiteral("--name : Le nom de la version fait 51 caractères, Google Play en "
                          "accepte 50 au plus");
    QTest::newRow("name of spaces")
        << Files{} << QStringList{"--name", "   "}
        << QStringLiteral("--name : le nom de la version est vide.");
}

void TestSendNotes::badNotesAndNamesAreUsageErrors() {
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const QString folder = writeFiles(files);
    QVERIFY(!folder.isEmpty());
    for (QString &argument : arguments)
        argument.replace(QLatin1String("NOTES"), folder);
    says.replace(QLatin1String("NOTES"), folder);

    const CliRunner::Result result = send(QStringList{"--track", "beta"} + arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.errText().contains(says), qPrintable(result.errText()));
    QVERIFY(result.errText().contains(QStringLiteral("Usage : vantrove-cli send")));
    // Nothing asked of Google, nothing written.
    QVERIFY(m_oauth->tokenRequests().isEmpty());
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!QFile::exists(Storage::filePath()));
}

// `promote --name` names the release on its new track; `tracks` shows the name Play holds.
void TestSendNotes::promotionIsNamedAndTracksShowIt() {
    const QString live = QStringLiteral("com.example.live");
    liveapp::seed(*m_play, live);
    const CliRunner::Result promoted =
        cli({"promote", live, "42", "--to", "beta", "--name", " Printemps « bêta » "});
    QVERIFY2(promoted.exitCode == 0, qPrintable(promoted.errText()));
    const QJsonArray beta = m_play->publishedTrack(live, QStringLiteral("beta"));
    QCOMPARE(beta.size(), 1);
    QCOMPARE(beta.first().toObject().value("name").toString(),
             QStringLiteral("Printemps « bêta »"));
    QCOMPARE(Storage::read().value(0).releaseName, std::optional(QStringLiteral("Printemps « bêta »")));

    const CliRunner::Result tracks = cli({"tracks", live});
    QVERIFY2(tracks.exitCode == 0, qPrintable(tracks.errText()));
    bool shown = false;
    for (const QByteArray &line : tracks.out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("track").toString() != QLatin1String("beta"))
            continue;
        shown = object.value("releases").toArray().first().toObject().value("name").toString() ==
                QStringLiteral("Printemps « bêta »");
    }
    QVERIFY2(shown, tracks.out.constData());

    const CliRunner::Result tooLong =
        cli({"promote", live, "42", "--to", "alpha", "--name", QString(51, QLatin1Char('n'))});
    QCOMPARE(tooLong.exitCode, 2);
    QVERIFY(tooLong.errText().contains(QStringLiteral("Le nom de la version fait 51 caractères")));
}

QTEST_GUILESS_MAIN(TestSendNotes)
#include "tst_sendnotes.moc"
