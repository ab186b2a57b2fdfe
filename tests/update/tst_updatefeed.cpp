#include "clirunner.h"
#include "fakeserver.h"
#include "http.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct FetchOutcome {
    std::optional<Updater::Manifest> manifest;
    std::optional<Updater::UpdaterError::Kind> updaterKind;
    bool transportError = false;
    QString error;
};

FetchOutcome fetch() {
    FetchOutcome outcome;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            outcome.manifest = co_await Updater::fetchManifest();
        } catch (const Updater::UpdaterError &e) {
            outcome.updaterKind = e.kind();
            outcome.error = e.description();
        } catch (const Http::TransportError &e) {
            outcome.transportError = true;
            outcome.error = e.description();
        } catch (const Error &e) {
            outcome.error = e.description();
        }
    };
    QCoro::waitFor(wrapper());
    return outcome;
}

const QString feedPath = QStringLiteral("/vantrove/latest.json");

} // namespace

class TestUpdateFeed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void isNewer_data();
    void isNewer();
    void currentVersionFollowsTheApplication();
    void errorDescriptions();

    void readsTheFeed_data();
    void readsTheFeed();
    void errorAnswersAreNotReadAsTheFeed_data();
    void errorAnswersAreNotReadAsTheFeed();
    void asksTheServerEveryTime();
    void invalidFeedLink_data();
    void invalidFeedLink();
    void transportErrorPassesUnchanged();

    void commandLine_data();
    void commandLine();
    void commandLineUsage();

    void installKind_data();
    void installKind();
    void packagedInstallIsNeverReplaced();

private:
    FakeServer *m_server = nullptr;
};

void TestUpdateFeed::init() {
    m_server = new FakeServer(this);
    QVERIFY(m_server->listen());
    qputenv("VANTROVE_UPDATE_FEED_URL", m_server->url(feedPath).toString().toUtf8());
}

void TestUpdateFeed::cleanup() {
    delete m_server;
    m_server = nullptr;
    qunsetenv("VANTROVE_UPDATE_FEED_URL");
    QCoreApplication::setApplicationVersion(QString());
}

void TestUpdateFeed::isNewer_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    QTest::newRow("numbers, not text") << "1.10"
                                       << "1.9" << true;
    QTest::newRow("older") << "1.9"
                           << "1.10" << false;
    QTest::newRow("trailing zero is equal") << "1.2"
                                            << "1.2.0" << false;
    QTest::newRow("trailing zero the other way") << "1.2.0"
                                                 << "1.2" << false;
    QTest::newRow("extra piece") << "1.2.0.1"
                                 << "1.2" << true;
    QTest::newRow("shorter but greater") << "2"
                                         << "1.9.9" << true;
    QTest::newRow("equal") << "1.4.2"
                           << "1.4.2" << false;
    QTest::newRow("suffix reads 0, against lower") << "1.2-beta"
                                                   << "1.1" << false;
    QTest::newRow("suffix reads 0, against equal") << "1.2-beta"
                                                   << "1.2" << false;
    QTest::newRow("leading letter") << "v2.0"
                                    << "0.0.1" << false;
    QTest::newRow("empty remote") << ""
                                  << "0" << false;
    QTest::newRow("empty remote, only dots") << "..."
                                             << "0.1" << false;
    QTest::newRow("current 0") << "0.0.1"
                               << "0" << true;
    QTest::newRow("empty pieces dropped") << "1..3"
                                          << "1.2" << true;
    QTest::newRow("empty pieces dropped, equal") << "1..3"
                                                 << "1.3" << false;
    QTest::newRow("plus sign") << "+2"
                               << "1" << true;
    QTest::newRow("negative piece") << "-1"
                                    << "0" << false;
    QTest::newRow("negative is below zero") << "1.0"
                                            << "1.-1" << true;
    QTest::newRow("two signs") << "++2"
                               << "1" << false;
    QTest::newRow("sign alone") << "+"
                                << "0" << false;
    QTest::newRow("space is not a digit") << " 2"
                                          << "1" << false;
    QTest::newRow("leading zeros") << "1.010"
                                   << "1.9" << true;
    QTest::newRow("largest piece") << "9223372036854775807"
                                   << "9223372036854775806" << true;
    QTest::newRow("beyond 64 bits reads 0") << "9223372036854775808"
                                            << "1" << false;
    QTest::newRow("below 64 bits reads 0") << "-9223372036854775809"
                                           << "-1" << true;
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0662") << "1" << false;
}

void TestUpdateFeed::isNewer() {
    QFETCH(QString, remote);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(Updater::isNewer(remote, current), newer);
}

void TestUpdateFeed::currentVersionFollowsTheApplication() {
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4"));
    QCOMPARE(Updater::currentVersion(), QStringLiteral("3.4"));
    QVERIFY(Updater::isNewer(QStringLiteral("3.10")));
    QVERIFY(!Updater::isNewer(QStringLiteral("3.4.0")));

    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(Updater::currentVersion(), QStringLiteral(VANTROVE_EXPECTED_VERSION));
}

void TestUpdateFeed::errorDescriptions() {
    using Kind = Updater::UpdaterError::Kind;
    const auto badArchive = Updater::UpdaterError::badArchive(QStringLiteral("aucun .app trouvé"));
    QCOMPARE(badArchive.kind(), Kind::badArchive);
    QCOMPARE(badArchive.description(), QStringLiteral("Archive invalide (aucun .app trouvé)"));
    QCOMPARE(Updater::UpdaterError::badURL().kind(), Kind::badURL);
    QCOMPARE(Updater::UpdaterError::badURL().description(),
             QStringLiteral("Lien de mise à jour invalide"));
    QCOMPARE(Updater::UpdaterError::checksum().kind(), Kind::checksum);
    QCOMPARE(Updater::UpdaterError::checksum().description(),
             QStringLiteral("Somme de contrôle invalide (archive corrompue)"));
    QCOMPARE(Updater::UpdaterError::notInBundle().kind(), Kind::notInBundle);
    QCOMPARE(Updater::UpdaterError::notInBundle().description(),
             QStringLiteral("Installation impossible : Vantrove ne s'exécute pas depuis un dossier "
                            "Vantrove.app (aucune installation à remplacer)"));
    // Shown through the common base, as callers do.
    const Error &asError = badArchive;
    QCOMPARE(QString::fromUtf8(asError.what()), badArchive.description());
}

void TestUpdateFeed::readsTheFeed_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("expected"); // the version read, or the error's description

    const QString unreadable = QStringLiteral("Flux de mise à jour illisible (");

    QTest::newRow("full")
        << 200
        << QByteArray(
               R"({"version":"1.4.2","url":"https://h/v.zip","sha256":"ab12","notes":"Corrections"})")
        << true << "1.4.2";
    QTest::newRow("signed")
        << 200
        << QByteArray(
               R"({"version":"1.5","url":"https://h/v.zip","sha256":"ab","signature":"c2ln"})")
        << true << "1.5";
    QTest::newRow("extra fields ignored")
        << 200 << QByteArray(R"({"version":"2.0","url":"https://h/v.zip","size":12,"x":{"y":[1]}})")
        << true << "2.0";
    QTest::newRow("null optionals are absent")
        << 200
        << QByteArray(R"({"version":"2.1","url":"https://h/v.zip","sha256":null,"notes":null})")
        << true << "2.1";
    QTest::newRow("missing url") << 200 << QByteArray(R"({"version":"1.0"})") << false
                                 << unreadable + QStringLiteral("champ « url » manquant)");
    QTest::newRow("null version") << 200 << QByteArray(R"({"version":null,"url":"u"})") << false
                                  << unreadable + QStringLiteral("champ « version » manquant)");
    QTest::newRow("version not text")
        << 200 << QByteArray(R"({"version":1.2,"url":"u"})") << false
        << unreadable + QStringLiteral("champ « version » n'est pas un texte)");
    QTest::newRow("sha256 not text")
        << 200 << QByteArray(R"({"version":"1","url":"u","sha256":5})") << false
        << unreadable + QStringLiteral("champ « sha256 » n'est pas un texte)");
    QTest::newRow("signature not text")
        << 200 << QByteArray(R"({"version":"1","url":"u","signature":{}})") << false
        << unreadable + QStringLiteral("champ « signature » n'est pas un texte)");
    QTest::newRow("notes not text")
        << 200 << QByteArray(R"({"version":"1","url":"u","notes":["a"]})") << false
        << unreadable + QStringLiteral("champ « notes » n'est pas un texte)");
    QTest::newRow("array") << 200 << QByteArray(R"([{"version":"1","url":"u"}])") << false
                           << unreadable + QStringLiteral("le document n'est pas un objet JSON)");
    QTest::newRow("empty body") << 200 << QByteArray() << false << unreadable;
}

void TestUpdateFeed::readsTheFeed() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QString, expected);

    m_server->route("GET", feedPath, [&](const FakeRequest &) {
        return FakeResponse::text(status, "application/json", body);
    });
    const FetchOutcome outcome = fetch();

    QCOMPARE(m_server->requests().size(), 1);
    const FakeRequest request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.bodySize, 0);

    if (!decodes) {
        QVERIFY(!outcome.manifest);
        QVERIFY(!outcome.updaterKind);
        QVERIFY(!outcome.transportError);
        QVERIFY2(outcome.error.startsWith(expected), qPrintable(outcome.error));
        QVERIFY(outcome.error.endsWith(u')'));
        return;
    }
    QVERIFY2(outcome.manifest, qPrintable(outcome.error));
    const QJsonObject document = QJsonDocument::fromJson(body).object();
    Updater::Manifest wanted;
    wanted.version = expected;
    wanted.url = QStringLiteral("https://h/v.zip");
    if (document.value(QStringLiteral("sha256")).isString())
        wanted.sha256 = document.value(QStringLiteral("sha256")).toString();
    if (document.value(QStringLiteral("notes")).isString())
        wanted.notes = document.value(QStringLiteral("notes")).toString();
    if (document.value(QStringLiteral("signature")).isString())
        wanted.signature = document.value(QStringLiteral("signature")).toString();
    QCOMPARE(*outcome.manifest, wanted);
}

// Only a successful answer is the feed: an error page, an error status whatever its body, or a
// redirect (a captive portal's) is said with its status, never read as a document that lacks
// its fields, and nothing of its body shows.
void TestUpdateFeed::errorAnswersAreNotReadAsTheFeed_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray feed = R"({"version":"2.2","url":"https://h/v.zip"})";
    QTest::newRow("404 holding a feed")
        << 404 << QByteArray() << feed
        << QStringLiteral("Le serveur des mises à jour refuse la demande du flux (HTTP 404) : "
                          "vérifie VANTROVE_UPDATE_FEED_URL, sinon réessaie plus tard.");
    QTest::newRow("html error page")
        << 502 << QByteArray() << QByteArray("<html><body>Bad gateway</body></html>")
        << QStringLiteral("Le serveur des mises à jour est indisponible (HTTP 502) : réessaie "
                          "plus tard.");
    QTest::newRow("busy") << 503 << QByteArray() << feed
                          << QStringLiteral("Le serveur des mises à jour est indisponible (HTTP "
                                            "503) : réessaie plus tard.");
    QTest::newRow("captive portal")
        << 302 << QByteArray("http://portal.example.net/login") << QByteArray("<html>Wi-Fi</html>")
        << QStringLiteral("Le serveur des mises à jour a répondu par une redirection vers "
                          "portal.example.net (HTTP 302), refusée : un proxy ou un portail captif "
                          "intercepte peut-être les échanges.");
    QTest::newRow("moved within the host")
        << 301 << QByteArray("/v2/latest.json") << feed
        << QStringLiteral("Le serveur des mises à jour a répondu par une redirection vers "
                          "127.0.0.1 (HTTP 301), refusée : un proxy ou un portail captif "
                          "intercepte peut-être les échanges.");
}

void TestUpdateFeed::errorAnswersAreNotReadAsTheFeed() {
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_server->route("GET", feedPath, [&](const FakeRequest &) {
        FakeResponse answer = FakeResponse::text(status, "application/json", body);
        if (!location.isEmpty())
            answer.headers.append(qMakePair(QByteArray("Location"), location));
        return answer;
    });
    const FetchOutcome outcome = fetch();
    QVERIFY(!outcome.manifest);
    QCOMPARE(outcome.updaterKind, std::optional(Updater::UpdaterError::Kind::feedRefused));
    QCOMPARE(outcome.error, expected);
    // Not followed: one request, to the feed's own address.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestUpdateFeed::asksTheServerEveryTime() {
    QString version = QStringLiteral("1.0");
    m_server->route("GET", feedPath, [&](const FakeRequest &) {
        FakeResponse response = FakeResponse::json(
            200, QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("url"), "u"}});
        response.headers.append({QByteArray("Cache-Control"), QByteArray("public, max-age=3600")});
        return response;
    });
    const FetchOutcome first = fetch();
    QVERIFY2(first.manifest, qPrintable(first.error));
    QCOMPARE(first.manifest->version, QStringLiteral("1.0"));

    version = QStringLiteral("1.1");
    const FetchOutcome second = fetch();
    QVERIFY2(second.manifest, qPrintable(second.error));
    QCOMPARE(second.manifest->version, QStringLiteral("1.1"));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestUpdateFeed::invalidFeedLink_data() {
    QTest::addColumn<QString>("setting");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("not a link");
    QTest::newRow("relative") << QStringLiteral("/vantrove/latest.json");
    QTest::newRow("no host") << QStringLiteral("https:///latest.json");
    QTest::newRow("space in host") << QStringLiteral("https://up dates.example/latest.json");
}

void TestUpdateFeed::invalidFeedLink() {
    QFETCH(QString, setting);
    qputenv("VANTROVE_UPDATE_FEED_URL", setting.toUtf8());
    const FetchOutcome outcome = fetch();
    QVERIFY(!outcome.manifest);
    QCOMPARE(outcome.updaterKind, std::optional(Updater::UpdaterError::Kind::badURL));
    QCOMPARE(outcome.error, QStringLiteral("Lien de mise à jour invalide"));
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateFeed::transportErrorPassesUnchanged() {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    qputenv("VANTROVE_UPDATE_FEED_URL",
            QStringLiteral("http://127.0.0.1:%1/latest.json").arg(port).toUtf8());

    const FetchOutcome outcome = fetch();
    QVERIFY(!outcome.manifest);
    QVERIFY(outcome.transportError);
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(!outcome.error.contains(QStringLiteral("Flux")));
}

void TestUpdateFeed::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QJsonObject>("expected"); // the line, without currentVersion

    const QByteArray newer =
        R"({"version":"999.1","url":"https://h/n.zip","sha256":"ff","notes":"Nouveau"})";
    QTest::newRow("newer") << QStringList() << 200 << newer << 0
                           << QJsonObject{{"version", "999.1"},
                                          {"url", "https://h/n.zip"},
                                          {"sha256", "ff"},
                                          {"notes", "Nouveau"},
                                          {"newer", true}};
    QTest::newRow("not newer, optionals absent")
        << QStringList() << 200
        << QByteArray(R"({"version":"0.0.1","url":"https://h/o.zip","notes":null})") << 0
        << QJsonObject{{"version", "0.0.1"}, {"url", "https://h/o.zip"}, {"newer", false}};
    QTest::newRow("failure")
        << QStringList() << 200 << QByteArray(R"({"version":"1"})") << 1
        << QJsonObject{{"error", "Flux de mise à jour illisible (champ « url » manquant)"}};
    // The feed is read up to 1 MiB, never further.
    QTest::newRow("over 1 MiB")
        << QStringList() << 200 << (newer + QByteArray(1024 * 1024, ' ')) << 1
        << QJsonObject{{"error", "Flux de mise à jour trop volumineux (plus de 1 Mio) : vérifie "
                                 "VANTROVE_UPDATE_FEED_URL."}};
}

void TestUpdateFeed::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, exitCode);
    QFETCH(QJsonObject, expected);

    m_server->route("GET", feedPath, [&](const FakeRequest &) {
        return FakeResponse::text(status, "application/json", body);
    });

    QStringList all{QStringLiteral("check-update")};
    all += arguments;
    // The fake server answers from this process's event loop while the command waits.
    CliRunner runner(CliRunner::Home::test);
    runner.setTimeout(30000);
    const CliRunner::Result cli = runner.cli(all);
    QVERIFY(!cli.timedOut);
    QVERIFY(cli.exitCode >= 0);
    QCOMPARE(cli.exitCode, exitCode);

    const QByteArray out = cli.out;
    QVERIFY2(out.endsWith('\n') && out.count('\n') == 1, out.constData());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    expected.insert(QStringLiteral("currentVersion"), QStringLiteral(VANTROVE_EXPECTED_VERSION));
    QCOMPARE(document.object(), expected);
    // Compact, and the members in the documented order: the current version first, then the
    // offer's fields, then whether it is newer.
    static const QStringList order{"currentVersion", "error", "version", "url",
                                   "sha256",         "notes", "newer"};
    QStringList keys;
    for (const QString &key : order) {
        if (expected.contains(key))
            keys.append(key);
    }
    QByteArray ordered = "{";
    for (const QString &key : keys) {
        if (ordered.size() > 1)
            ordered += ',';
        ordered += QJsonDocument(QJsonObject{{key, expected.value(key)}})
                       .toJson(QJsonDocument::Compact)
                       .mid(1)
                       .chopped(1);
    }
    QCOMPARE(out, ordered + "}\n");
    QVERIFY(cli.err.isEmpty());
}

void TestUpdateFeed::commandLineUsage() {
    CliRunner runner(CliRunner::Home::test);
    runner.setTimeout(30000);
    const CliRunner::Result cli =
        runner.cli({QStringLiteral("check-update"), QStringLiteral("--now")});
    QVERIFY(!cli.timedOut);
    QCOMPARE(cli.exitCode, 2);
    QVERIFY(cli.out.isEmpty());
    QVERIFY(cli.err.contains("check-update"));
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateFeed::installKind_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<Updater::InstallKind>("kind");

    using Kind = Updater::InstallKind;
    QTest::newRow("the package's window") << "/usr/bin" << Kind::packageManager;
    QTest::newRow("the package's command-line programs") << "/usr/lib/vantrove" << Kind::packageManager;
    QTest::newRow("written loosely") << "/usr/lib/vantrove/" << Kind::packageManager;
    QTest::newRow("through a parent") << "/usr/share/../lib/vantrove" << Kind::packageManager;
    // Nobody's package: a program there is not updated by apt.
    QTest::newRow("/usr/local") << "/usr/local/bin" << Kind::other;
    QTest::newRow("another program's folder") << "/usr/lib/other" << Kind::other;
    QTest::newRow("a build tree") << "/home/ana/vantrove/build/src/app" << Kind::other;
    QTest::newRow("a bundle") << "/home/ana/Applications/Vantrove.app/bin" << Kind::bundle;
    QTest::newRow("a renamed bundle") << "/opt/Vantrove 2.app/bin" << Kind::bundle;
    // A bundle unzipped under /usr is still a bundle, replaced by itself.
    QTest::newRow("a bundle under /usr") << "/usr/lib/Vantrove.app/bin" << Kind::bundle;
    QTest::newRow("not the bundle's bin") << "/opt/Vantrove.app/lib" << Kind::other;
}

void TestUpdateFeed::installKind() {
    QFETCH(QString, programFolder);
    QFETCH(Updater::InstallKind, kind);
    QCOMPARE(Updater::installKindOf(programFolder), kind);
    QCOMPARE(Updater::bundleOf(programFolder).has_value(), kind == Updater::InstallKind::bundle);
}

// A packaged install is the package manager's: the program downloads nothing and touches no
// folder, even when it is handed a bundle path as well.
void TestUpdateFeed::packagedInstallIsNeverReplaced() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bundle = root.filePath(QStringLiteral("Vantrove.app"));
    QVERIFY(QDir().mkpath(bundle + QStringLiteral("/bin")));
    m_server->route("GET", "/Vantrove-9.0.zip", [](const FakeRequest &) {
        return FakeResponse::text(200, "application/zip", "PK");
    });

    Updater::InstallTarget target;
    target.runningBundlePath = bundle;
    target.kind = Updater::InstallKind::packageManager;
    bool quitAsked = false;
    target.quit = [&quitAsked] { quitAsked = true; };
    const Updater::Manifest offer{QStringLiteral("9.0"),
                                  m_server->url(QStringLiteral("/Vantrove-9.0.zip")).toString(),
                                  QStringLiteral("00"), std::nullopt, QStringLiteral("AA==")};
    std::optional<Updater::UpdaterError::Kind> refused;
    QString text;
    auto attempt = [&]() -> QCoro::Task<void> {
        try {
            co_await Updater::performUpdate(offer, target);
        } catch (const Updater::UpdaterError &e) {
            refused = e.kind();
            text = e.description();
        }
    };
    QCoro::waitFor(attempt());

    QVERIFY(refused == Updater::UpdaterError::Kind::packageManaged);
    QCOMPARE(text, QStringLiteral("Vantrove a été installé par ton gestionnaire de paquets\u00a0: "
                                  "mets-le à jour avec lui (apt)"));
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!quitAsked);
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Vantrove.app")});
}

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_updatefeed.moc"
