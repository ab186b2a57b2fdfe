// performUpdate from the feed's offer to the swapped install: the real download, unzip, checks
// and swap script, on real folders, against the local fake server.

#include "fakeserver.h"
#include "http.h"
#include "releasesigner.h"
#include "shellword.h"
#include "updatefixtures.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <optional>
#include <sys/time.h>
#include <utility>

using namespace Updater;
using namespace UpdateFixtures;

namespace {

// Set in a copy of this program started to report what it finds about itself.
constexpr const char *reportTargetVariable = "VANTROVE_TEST_REPORT_INSTALL_TARGET";

struct Outcome {
    bool failed = false;
    bool transport = false;
    std::optional<UpdaterError::Kind> kind;
    QString description;
};

QCoro::Task<Outcome> attempt(Manifest manifest, InstallTarget target, UpdateOptions options = {}) {
    Outcome outcome;
    try {
        co_await performUpdate(std::move(manifest), std::move(target), std::move(options));
    } catch (const UpdaterError &e) {
        outcome = {true, false, e.kind(), e.description()};
    } catch (const Http::TransportError &e) {
        outcome = {true, true, std::nullopt, e.description()};
    } catch (const Error &e) {
        outcome = {true, false, std::nullopt, e.description()};
    } catch (const std::exception &e) {
        outcome = {true, false, std::nullopt, QString::fromUtf8(e.what())};
    }
    co_return outcome;
}

} // namespace

class TstUpdateInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void installs_data();
    void installs();
    void failures_data();
    void failures();
    void idleDownloadTimesOut();
    void cancelledDownload();
    void transportFailurePassesThrough();
    void refusesOutsideABundle();
    void liveDownloadIsKept();
    void leftoversRemoved_data();
    void leftoversRemoved();
    void diskFull_data();
    void diskFull();
    void findsTheRunningBundle_data();
    void findsTheRunningBundle();
    void shellWordIsLiteral_data();
    void shellWordIsLiteral();

private:
    QString archiveOf(const QString &name, const QStringList &apps,
                      const QByteArray &version = "2.0");
    void serve(const QByteArray &body, int status = 200);
    InstallTarget target();
    Manifest signedOffer(const QByteArray &body, const QString &url = {});
    void expectUntouched();

    ReleaseSigner m_signer;
    QTemporaryDir m_root{QDir::tempPath() + "/fixtures-XXXXXX"};
    std::unique_ptr<QTemporaryDir> m_case;
    QString m_installDir;
    QString m_running;
    QString m_mark;
    bool m_quitCalled = false;
    QProcess m_old; // stands for this program in the swap, which waits for it to quit
    QString m_mounted;
    std::unique_ptr<FakeServer> m_server;
};

QString TstUpdateInstall::archiveOf(const QString &tag, const QStringList &apps,
                                    const QByteArray &version) {
    const QString name = QString(tag).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    const QString staging = m_root.filePath("staging-" + name);
    for (const QString &app : apps)
        makeApp(staging + "/" + app, "new " + app.toUtf8(), version);
    const QString archive = m_root.filePath(name + ".zip");
    if (!zipEntries(staging, apps, archive))
        qFatal("zip failed");
    return archive;
}

void TstUpdateInstall::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY(m_signer.isValid());
    QVERIFY(QFile::exists("/usr/bin/zip"));
    QVERIFY(QFile::exists("/usr/bin/unzip"));
}

void TstUpdateInstall::init() {
    qputenv("VANTROVE_UPDATE_PUBLIC_KEY", m_signer.publicKeyBase64().toLatin1());
    m_case = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/case-XXXXXX");
    QVERIFY(m_case->isValid());
    // Every character the shell would otherwise interpret.
    m_installDir = m_case->filePath("inst dir ' \" $HOME ` \\ é");
    m_running = m_installDir + "/Vantrove.app";
    QVERIFY(makeApp(m_running, "old", "1.0"));
    m_mark = m_case->filePath("started");
    qputenv(markVariable, m_mark.toLocal8Bit());
    qputenv(cliVariable, VANTROVE_CLI);
    m_quitCalled = false;
    m_old.start("sleep", {"60"});
    QVERIFY(m_old.waitForStarted());
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    QFile::remove(swapLogPath());
}

void TstUpdateInstall::cleanup() {
    m_old.kill();
    m_old.waitForFinished();
    if (!m_mounted.isEmpty()) {
        QProcess::execute("umount", {m_mounted});
        m_mounted.clear();
    }
}

void TstUpdateInstall::serve(const QByteArray &body, int status) {
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.headers = {{"Content-Type", status == 200 ? "application/zip" : "text/html"}};
    m_server->route("GET", "/Vantrove.zip", [response](const FakeRequest &) { return response; });
}

InstallTarget TstUpdateInstall::target() {
    InstallTarget target;
    target.runningBundlePath = m_running;
    target.processId = m_old.processId();
    // Quitting is the end of the process the swap waits for.
    target.quit = [this] {
        m_quitCalled = true;
        m_old.kill();
    };
    return target;
}

Manifest TstUpdateInstall::signedOffer(const QByteArray &body, const QString &url) {
    const QByteArray digest = sha256Hex(body);
    Manifest manifest;
    manifest.version = "2.0";
    manifest.url =
        url.isEmpty() ? m_server->url("/Vantrove.zip").toString(QUrl::FullyEncoded) : url;
    manifest.sha256 = QString::fromLatin1(digest);
    manifest.signature = m_signer.sign("2.0", digest);
    return manifest;
}

void TstUpdateInstall::expectUntouched() {
    QVERIFY(!m_quitCalled);
    QCOMPARE(readFile(m_running + "/build"), QByteArray("old"));
    // The work folder of the failed attempt is gone; nothing else was added.
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    QVERIFY(!QFile::exists(swapLogPath()));
}

void TstUpdateInstall::installs_data() {
    QTest::addColumn<QStringList>("apps"); // top-level bundles of the archive, in archive order
    QTest::addColumn<QString>("chosen");   // the one installed
    QTest::addColumn<QString>("how");      // served, upper-case digest, local, signed by script
    QTest::addColumn<QString>("install");  // the installed bundle's name, kept

    QTest::newRow("same name") << QStringList{"Vantrove.app"} << "Vantrove.app"
                               << "served"
                               << "Vantrove.app";
    QTest::newRow("other name, upper-case digest") << QStringList{"Other.app"} << "Other.app"
                                                   << "upper"
                                                   << "Vantrove.app";
    QTest::newRow("renamed install") << QStringList{"Vantrove.app"} << "Vantrove.app"
                                     << "served"
                                     << "Vantrove 2.app";
    QTest::newRow("renamed install, other name in the archive")
        << QStringList{"Other.app"} << "Other.app"
        << "served"
        << "Mes outils.app";
    QTest::newRow("Vantrove.app after another bundle")
        << QStringList{"A.app", "Vantrove.app"} << "Vantrove.app"
        << "served"
        << "Vantrove.app";
    QTest::newRow("upper-case extension passed over") << QStringList{"X.APP", "b.app"} << "b.app"
                                                      << "served"
                                                      << "Vantrove.app";
    QTest::newRow("local release (file://)") << QStringList{"Vantrove.app"} << "Vantrove.app"
                                             << "local"
                                             << "Vantrove.app";
    QTest::newRow("signed by tools/sign-release.sh")
        << QStringList{"Vantrove.app"} << "Vantrove.app"
        << "script"
        << "Vantrove.app";
}

void TstUpdateInstall::installs() {
    QFETCH(QStringList, apps);
    QFETCH(QString, chosen);
    QFETCH(QString, how);
    QFETCH(QString, install);

    if (install != "Vantrove.app") {
        const QString renamed = m_installDir + "/" + install;
        QVERIFY(QDir().rename(m_running, renamed));
        m_running = renamed;
    }
    const QString archivePath = archiveOf(QTest::currentDataTag(), apps);
    const QByteArray archive = readFile(archivePath);
    serve(archive);
    Manifest manifest = signedOffer(
        archive,
        how == "local" ? QUrl::fromLocalFile(archivePath).toString(QUrl::FullyEncoded) : QString());
    if (how == "upper")
        manifest.sha256 = manifest.sha256->toUpper();
    if (how == "script") {
        const QString key = m_root.filePath("release-key.pem");
        QVERIFY(writeFile(key, m_signer.privateKeyPem()));
        QProcess sign;
        sign.start(VANTROVE_SIGN_RELEASE_SCRIPT, {"2.0", archivePath, key});
        QVERIFY(sign.waitForFinished(20000));
        QCOMPARE(sign.exitCode(), 0);
        manifest.signature = QString::fromLatin1(sign.readAllStandardOutput());
    }
    QList<double> fractions;
    UpdateOptions options;
    options.onProgress = [&fractions](double fraction) { fractions << fraction; };

    const Outcome outcome = QCoro::waitFor(attempt(manifest, target(), options));
    QVERIFY2(!outcome.failed, qPrintable(outcome.description));
    QVERIFY(m_quitCalled);
    QCOMPARE(m_server->requests().size(), how == "local" ? 0 : 1);
    QVERIFY(!fractions.isEmpty());
    QCOMPARE(fractions.last(), 1.0);
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));

    // The swap happens in the background, once the program has quit; it starts the new bundle
    // at the install's own path and leaves nothing else beside it.
    SETTLED_COMPARE(readFile(m_mark), (m_running + "/bin/vantrove").toUtf8(), 20000);
    QCOMPARE(readFile(m_running + "/build"), "new " + chosen.toUtf8());
    SETTLED_COMPARE(entriesOf(m_installDir), QStringList{install}, 20000);
    QVERIFY(readFile(swapLogPath()).contains("réussite : version 2.0"));
}

void TstUpdateInstall::failures_data() {
    // The archive served: good, deeper, upper, corrupt, page, not executable, missing,
    // symlink, old version, tampered (the good one with a byte changed).
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url"); // empty: where the archive is served
    // The feed's sha256: none, empty, served (the digest of the served body), served+space,
    // good (the digest of the good archive, whatever is served) or other.
    QTest::addColumn<QString>("digest");
    // The feed's signature: good (over the version and the feed's digest), none, other key,
    // other version; "no key": none built in either.
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("description");

    const QString checksum = "Somme de contrôle invalide (archive corrompue)";
    const QString noApp = "Archive invalide (aucun .app trouvé)";
    const QString badSignature = "Signature invalide";

    QTest::newRow("no sha256") << "good" << 200 << ""
                               << "none"
                               << "good" << checksum;
    QTest::newRow("empty sha256") << "good" << 200 << ""
                                  << "empty"
                                  << "good" << checksum;
    QTest::newRow("digest with a trailing space") << "good" << 200 << ""
                                                  << "served+space"
                                                  << "good" << checksum;
    QTest::newRow("digest of other bytes") << "good" << 200 << ""
                                           << "other"
                                           << "good" << checksum;
    QTest::newRow("404 page") << "page" << 404 << ""
                              << "good"
                              << "good" << checksum;
    // The checksum is checked first: a signature that would verify for the good archive does
    // not make a tampered one pass for merely "badly signed".
    QTest::newRow("tampered archive, feed of the good one") << "tampered" << 200 << ""
                                                            << "good"
                                                            << "of good" << checksum;
    QTest::newRow("tampered archive with its checksum") << "tampered" << 200 << ""
                                                        << "served"
                                                        << "of good" << badSignature;
    QTest::newRow("no signature") << "good" << 200 << ""
                                  << "served"
                                  << "none"
                                  << "Signature invalide (absente du flux de mise à jour)";
    QTest::newRow("signed with another key") << "good" << 200 << ""
                                             << "served"
                                             << "other key" << badSignature;
    QTest::newRow("signature of another version") << "good" << 200 << ""
                                                  << "served"
                                                  << "other version" << badSignature;
    QTest::newRow("no public key built in")
        << "good" << 200 << ""
        << "served"
        << "no key"
        << "Aucune clé de vérification des versions n'est configurée "
           "(VANTROVE_UPDATE_PUBLIC_KEY) : installe la nouvelle version à la main";
    QTest::newRow("bundle one level deeper") << "deeper" << 200 << ""
                                             << "served"
                                             << "good" << noApp;
    QTest::newRow("upper-case extension only") << "upper" << 200 << ""
                                               << "served"
                                               << "good" << noApp;
    QTest::newRow("corrupt archive with its digest")
        << "corrupt" << 200 << ""
        << "served"
        << "good"
        << "Archive invalide (échec /usr/bin/unzip code 9)";
    QTest::newRow("bin/vantrove not executable")
        << "not executable" << 200 << ""
        << "served"
        << "good"
        << "Archive invalide (Vantrove.app/bin/vantrove n'est pas un fichier exécutable)";
    QTest::newRow("bin/vantrove missing")
        << "missing" << 200 << ""
        << "served"
        << "good"
        << "Archive invalide (Vantrove.app/bin/vantrove manquant)";
    QTest::newRow("Vantrove.app a symbolic link")
        << "symlink" << 200 << ""
        << "served"
        << "good"
        << "Archive invalide (Vantrove.app est un lien symbolique)";
    QTest::newRow("bundle of another version")
        << "old version" << 200 << ""
        << "served"
        << "good"
        << "Archive invalide (la nouvelle version annonce « 1.9 » au lieu de « 2.0 »)";
    QTest::newRow("not a URL") << "good" << 200 << "http://exa mple.com/a b.zip"
                               << "good"
                               << "good"
                               << "Lien de mise à jour invalide";
}

void TstUpdateInstall::failures() {
    QFETCH(QString, archive);
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(QString, digest);
    QFETCH(QString, signature);
    QFETCH(QString, description);

    const QByteArray good = readFile(archiveOf("good", {"Vantrove.app"}));
    QByteArray body;
    const QString staging = m_root.filePath("staging-" + archive);
    QDir(staging).removeRecursively();
    const QString zip = m_root.filePath("case.zip");
    if (archive == "good") {
        body = good;
    } else if (archive == "tampered") {
        body = good;
        body[body.size() / 2] = char(body[body.size() / 2] ^ 0x01);
    } else if (archive == "deeper") {
        makeApp(staging + "/release/Vantrove.app", "new", "2.0");
        QVERIFY(zipEntries(staging, {"release"}, zip));
        body = readFile(zip);
    } else if (archive == "upper") {
        body = readFile(archiveOf("upper", {"X.APP"}));
    } else if (archive == "corrupt") {
        body = "PK\x03\x04 this is not a zip archive";
    } else if (archive == "page") {
        body = "<html><body><h1>404 Not Found</h1></body></html>";
    } else {
        makeApp(staging + "/Vantrove.app", "new", archive == "old version" ? "1.9" : "2.0");
        QStringList entries{"Vantrove.app"};
        if (archive == "not executable")
            QVERIFY(QFile(staging + "/Vantrove.app/bin/vantrove")
                        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (archive == "missing")
            QVERIFY(QFile::remove(staging + "/Vantrove.app/bin/vantrove"));
        if (archive == "symlink") {
            QVERIFY(QDir(staging).rename("Vantrove.app", "Real.app"));
            QVERIFY(QFile::link("Real.app", staging + "/Vantrove.app"));
            entries = QStringList{"Real.app", "Vantrove.app"};
        }
        QVERIFY(zipEntries(staging, entries, zip));
        body = readFile(zip);
    }
    QVERIFY(!body.isEmpty());
    serve(body, status);

    Manifest manifest = signedOffer(body, url);
    if (digest == "none")
        manifest.sha256.reset();
    else if (digest == "empty")
        manifest.sha256 = QString();
    else if (digest == "served+space")
        manifest.sha256 = *manifest.sha256 + " ";
    else if (digest == "good")
        manifest.sha256 = QString::fromLatin1(sha256Hex(good));
    else if (digest == "other")
        manifest.sha256 = QString::fromLatin1(sha256Hex("other"));
    if (signature == "none") {
        manifest.signature.reset();
    } else if (signature == "of good") {
        manifest.signature = m_signer.sign("2.0", sha256Hex(good));
    } else if (signature == "other key") {
        const ReleaseSigner other;
        manifest.signature = other.sign("2.0", sha256Hex(body));
    } else if (signature == "other version") {
        manifest.signature = m_signer.sign("1.9", sha256Hex(body));
    } else if (signature == "no key") {
        qputenv("VANTROVE_UPDATE_PUBLIC_KEY", "");
    }

    const Outcome outcome = QCoro::waitFor(attempt(manifest, target()));

    QVERIFY(outcome.failed);
    QCOMPARE(outcome.description, description);
    expectUntouched();
    QCOMPARE(m_server->requests().size(), url.isEmpty() ? 1 : 0);
}

void TstUpdateInstall::idleDownloadTimesOut() {
    const QByteArray archive = readFile(archiveOf("stalled", {"Vantrove.app"}));
    FakeResponse response;
    response.body = archive;
    response.stallAfterBytes = 100;
    m_server->route("GET", "/Vantrove.zip", [response](const FakeRequest &) { return response; });
    UpdateOptions options;
    options.idleTimeoutSeconds = 1;

    const Outcome outcome = QCoro::waitFor(attempt(signedOffer(archive), target(), options));

    QVERIFY(outcome.transport);
    QCOMPARE(outcome.description, QString("Délai d'attente dépassé"));
    expectUntouched();
}

void TstUpdateInstall::cancelledDownload() {
    const QByteArray archive = readFile(archiveOf("slow", {"Vantrove.app"}));
    FakeResponse response;
    response.body = archive;
    response.throttleBytesPerSecond = 2000;
    m_server->route("GET", "/Vantrove.zip", [response](const FakeRequest &) { return response; });
    UpdateOptions options;
    options.cancel = std::make_shared<Http::CancelToken>();
    options.onProgress = [cancel = options.cancel](double fraction) {
        if (fraction > 0)
            cancel->cancel();
    };

    const Outcome outcome = QCoro::waitFor(attempt(signedOffer(archive), target(), options));

    QCOMPARE(outcome.description, QString("Téléchargement annulé"));
    expectUntouched();
}

void TstUpdateInstall::transportFailurePassesThrough() {
    const QUrl url = m_server->url("/Vantrove.zip");
    m_server->close();
    const Manifest manifest = signedOffer("x", url.toString());

    const Outcome outcome = QCoro::waitFor(attempt(manifest, target()));

    QVERIFY2(outcome.transport, qPrintable(outcome.description));
    QVERIFY(!outcome.description.isEmpty());
    expectUntouched();
}

// Another window starting while a download is under way, however long it has been going (the
// folder's date does not move), leaves its work folder alone.
void TstUpdateInstall::liveDownloadIsKept() {
    const QByteArray archive = readFile(archiveOf("live", {"Vantrove.app"}));
    FakeResponse response;
    response.body = archive;
    response.stallAfterBytes = 100;
    m_server->route("GET", "/Vantrove.zip", [response](const FakeRequest &) { return response; });
    UpdateOptions options;
    options.cancel = std::make_shared<Http::CancelToken>();
    std::optional<QStringList> removed;
    QStringList during;
    bool started = false;
    options.onProgress = [&](double) {
        if (std::exchange(started, true))
            return;
        const struct timeval anHourAgo = {time(nullptr) - 3600, 0};
        const struct timeval times[2] = {anHourAgo, anHourAgo};
        for (const QString &name : entriesOf(m_installDir)) {
            if (name.startsWith(".vantrove-update-"))
                ::utimes(QFile::encodeName(m_installDir + "/" + name).constData(), times);
        }
        removeUpdateLeftovers(m_running).then([&, cancel = options.cancel](QStringList names) {
            removed = names;
            during = entriesOf(m_installDir);
            cancel->cancel();
        });
    };

    const Outcome outcome = QCoro::waitFor(attempt(signedOffer(archive), target(), options));

    QCOMPARE(removed, std::optional<QStringList>(QStringList{}));
    QCOMPARE(during.size(), 2);
    QVERIFY(during.first().startsWith(".vantrove-update-"));
    QCOMPARE(outcome.description, QString("Téléchargement annulé"));
    expectUntouched();
}

void TstUpdateInstall::leftoversRemoved_data() {
    QTest::addColumn<bool>("live"); // another program holds the lock of .vantrove-update-LIVE
    QTest::addColumn<QStringList>("left");

    // A dead folder goes whatever its date; a folder still without a lock file only once old.
    QTest::newRow("no update under way")
        << false
        << QStringList{"Other.app.old-20240101T000000Z", "Vantrove.app",
                       "vantrove-update-NOTHIDDEN"};
    // An update under way keeps its folder, however old, and the old copies: one of them may
    // be its way back. So does a folder just made, whose lock file is not there yet.
    QTest::newRow("an update under way") << true << QStringList{".vantrove-update-LIVE",
                                                                ".vantrove-update-NEW-NOLOCK",
                                                                "Other.app.old-20240101T000000Z",
                                                                "Vantrove.app",
                                                                "Vantrove.app.old-20240101T000000Z",
                                                                "vantrove-update-NOTHIDDEN"};
}

void TstUpdateInstall::leftoversRemoved() {
    QFETCH(bool, live);
    QFETCH(QStringList, left);

    const struct timeval anHourAgo = {time(nullptr) - 3600, 0};
    const struct timeval times[2] = {anHourAgo, anHourAgo};
    for (const QString name : {".vantrove-update-LIVE", ".vantrove-update-DEAD",
                               ".vantrove-update-DEAD-RECENT", ".vantrove-update-OLD-NOLOCK",
                               ".vantrove-update-NEW-NOLOCK", "Vantrove.app.old-20240101T000000Z",
                               "Other.app.old-20240101T000000Z", "vantrove-update-NOTHIDDEN"}) {
        const QString path = m_installDir + "/" + name;
        if (!live && name.endsWith("NEW-NOLOCK"))
            continue;
        QVERIFY(QDir().mkpath(path + "/Vantrove.app/bin"));
        if (name.startsWith(".vantrove-update-") && !name.endsWith("NOLOCK"))
            QVERIFY(writeFile(path + "/lock", {}));
        if (!name.endsWith("RECENT") && !name.startsWith(".vantrove-update-NEW"))
            QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    // The lock of a live download or swap, held by another process as the swap script does.
    QProcess holder;
    if (live) {
        holder.start("flock", {"-s", m_installDir + "/.vantrove-update-LIVE/lock", "-c",
                               "echo held; exec sleep 60"});
        QVERIFY(holder.waitForReadyRead(10000));
    } else {
        QVERIFY(QDir(m_installDir + "/.vantrove-update-LIVE").removeRecursively());
    }

    QCoro::waitFor(removeUpdateLeftovers(m_running));
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(entriesOf(m_installDir), left);
    QCOMPARE(readFile(m_running + "/build"), QByteArray("old"));
}

void TstUpdateInstall::diskFull_data() {
    QTest::addColumn<QString>("archive"); // what fills the disk: the download or its extraction
    QTest::addColumn<QString>("description");

    QTest::newRow("download") << "random"
                              << "Espace disque insuffisant dans %1 ; libère de la place sur ce "
                                 "disque, puis relance la mise à jour";
    QTest::newRow("extraction")
        << "zeros"
        << "Espace disque insuffisant dans %1 : la mise à jour a besoin de 10 Mo, il en reste 1 ; "
           "libère de la place sur ce disque, puis relance la mise à jour";
}

// The install on a small file system of its own: a full disk says so, and leaves the install
// as it was.
void TstUpdateInstall::diskFull() {
    QFETCH(QString, archive);
    QFETCH(QString, description);

    const QString small = m_case->filePath("small");
    QVERIFY(QDir().mkpath(small));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", small}) != 0)
        QSKIP("a small tmpfs cannot be mounted here");
    m_mounted = small;
    m_installDir = small;
    m_running = small + "/Vantrove.app";
    QVERIFY(makeApp(m_running, "old", "1.0"));

    const QString staging = m_root.filePath("staging-full-" + archive);
    QDir(staging).removeRecursively();
    QVERIFY(makeApp(staging + "/Vantrove.app", "new", "2.0"));
    QByteArray filler(8 << 20, '\0');
    if (archive == "random") {
        filler.resize(2 << 20);
        QFile random("/dev/urandom");
        QVERIFY(random.open(QIODevice::ReadOnly));
        filler = random.read(filler.size());
    }
    QVERIFY(writeFile(staging + "/Vantrove.app/share/filler", filler));
    const QString zip = m_root.filePath("full-" + archive + ".zip");
    QVERIFY(zipEntries(staging, {"Vantrove.app"}, zip));
    const QByteArray body = readFile(zip);
    serve(body);

    const Outcome outcome = QCoro::waitFor(attempt(signedOffer(body), target()));

    QVERIFY2(outcome.kind == UpdaterError::Kind::diskFull, qPrintable(outcome.description));
    QCOMPARE(outcome.description, description.arg(small));
    expectUntouched();
}

void TstUpdateInstall::refusesOutsideABundle() {
    serve(readFile(archiveOf("outside", {"Vantrove.app"})));
    InstallTarget outside = target();
    outside.runningBundlePath.reset();

    const Outcome outcome = QCoro::waitFor(attempt(signedOffer("x"), outside));

    QCOMPARE(outcome.kind, UpdaterError::Kind::notInBundle);
    QVERIFY(m_server->requests().isEmpty());
    expectUntouched();
}

void TstUpdateInstall::findsTheRunningBundle_data() {
    QTest::addColumn<QString>("executable"); // where a copy of this program is started from
    QTest::addColumn<QString>("bundle");     // what it must find; empty: none

    QTest::newRow("bundle") << "My Tools.app/bin/vantrove"
                            << "My Tools.app";
    QTest::newRow("not a bundle") << "tools/bin/vantrove"
                                  << "";
    QTest::newRow("upper-case suffix") << "Tools.APP/bin/vantrove"
                                       << "";
    QTest::newRow("not in bin") << "Tools.app/libexec/vantrove"
                                << "";
    QTest::newRow("bundle itself") << "Tools.app/vantrove"
                                   << "";
}

void TstUpdateInstall::findsTheRunningBundle() {
    QFETCH(QString, executable);
    QFETCH(QString, bundle);

    const QString copy = m_case->filePath(executable);
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(reportTargetVariable, "1");
    process.setProcessEnvironment(environment);
    process.start(copy, {});
    // The copy exits only if its quit request reaches its event loop.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString expected = bundle.isEmpty() ? "none" : m_case->filePath(bundle);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), expected);
}

void TstUpdateInstall::shellWordIsLiteral_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "/opt/Vantrove.app";
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "/a b/  c";
    QTest::newRow("single quote") << "/it's/here";
    QTest::newRow("escaped quote already") << "a'\\''b";
    QTest::newRow("double quote") << "/say \"hi\"";
    QTest::newRow("dollar") << "/$HOME/${PATH}/$(id)";
    QTest::newRow("back quotes") << "/`id`";
    QTest::newRow("backslashes") << "/a\\b\\\\c\\";
    QTest::newRow("line break") << "/one\ntwo\n";
    QTest::newRow("glob and history") << "/*?[a]!{x,y}~";
    QTest::newRow("non-ASCII") << "/Téléchargements/été";
}

void TstUpdateInstall::shellWordIsLiteral() {
    QFETCH(QString, text);

    QProcess bash;
    bash.start("/bin/bash", {"-c", "printf %s " + shellWord(text)});
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(bash.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()), text);
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(reportTargetVariable)) {
        const InstallTarget target = currentInstallTarget();
        QTextStream(stdout) << target.runningBundlePath.value_or("none") << Qt::endl;
        target.quit();
        return app.exec();
    }
    TstUpdateInstall test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updateinstall.moc"
