#include "fakeserver.h"
#include "http.h"
#include "shellword.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <optional>

using namespace Updater;

namespace {

// Set in a copy of this program started to report what it finds about itself.
constexpr const char *reportTargetVariable = "VANTROVE_TEST_REPORT_INSTALL_TARGET";
// Where the stand-in application writes the path it was started from.
constexpr const char *markVariable = "VANTROVE_TEST_MARK";

struct Outcome {
    bool failed = false;
    bool transport = false;
    std::optional<UpdaterError::Kind> kind;
    QString description;
};

QCoro::Task<Outcome> attempt(Manifest manifest, InstallTarget target) {
    Outcome outcome;
    try {
        co_await performUpdate(std::move(manifest), std::move(target));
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

void writeFile(const QString &path, const QByteArray &content,
               QFileDevice::Permissions extra = {}) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(content), content.size());
    file.close();
    if (extra)
        QVERIFY(file.setPermissions(file.permissions() | extra));
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A bundle whose bin/vantrove records the path it was started from, and a file telling which
// build it is.
void makeApp(const QString &bundle, const QByteArray &build) {
    writeFile(bundle + "/bin/vantrove",
              "#!/bin/bash\nprintf '%s' \"$0\" > \"$" + QByteArray(markVariable) + "\"\n",
              QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    writeFile(bundle + "/build", build);
}

// Zips the entries of `root`, in the given order, with /usr/bin/zip.
QString zipEntries(const QString &root, const QStringList &entries, const QString &archive) {
    QProcess zip;
    zip.setWorkingDirectory(root);
    QStringList arguments = {"-qry", archive};
    arguments += entries;
    zip.start("/usr/bin/zip", arguments);
    if (!zip.waitForFinished(30000) || zip.exitStatus() != QProcess::NormalExit ||
        zip.exitCode() != 0)
        qFatal("zip failed: %s", zip.readAllStandardError().constData());
    return archive;
}

QString sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList workDirs() {
    return QDir(QDir::tempPath())
        .entryList({"vantrove-update-*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList added(const QStringList &before, const QStringList &after) {
    QStringList result;
    for (const QString &name : after) {
        if (!before.contains(name))
            result << name;
    }
    return result;
}

} // namespace

class TstUpdateInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void installs_data();
    void installs();
    void failures_data();
    void failures();
    void transportFailurePassesThrough();
    void twoFailedAttemptsLeaveTwoWorkFolders();
    void refusesOutsideABundle();
    void findsTheRunningBundle_data();
    void findsTheRunningBundle();
    void shellWordIsLiteral_data();
    void shellWordIsLiteral();
    void installsFromALocalRelease();

private:
    void install(const QString &name, const QStringList &apps, bool upperCaseDigest,
                 const QString &installed, bool local);
    QString archiveOf(const QString &name, const QStringList &apps);
    void serve(const QByteArray &body, int status = 200);
    InstallTarget targetRecordingQuit();

    QTemporaryDir m_root{QDir::tempPath() + "/fixtures-XXXXXX"};
    std::unique_ptr<QTemporaryDir> m_case;
    QString m_installDir;
    QString m_running;
    QString m_mark;
    bool m_quitCalled = false;
    std::unique_ptr<FakeServer> m_server;
};

QString TstUpdateInstall::archiveOf(const QString &name, const QStringList &apps) {
    const QString staging = m_root.filePath("staging-" + name);
    for (const QString &app : apps)
        makeApp(staging + "/" + app, "new " + app.toUtf8());
    return zipEntries(staging, apps, m_root.filePath(name + ".zip"));
}

void TstUpdateInstall::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists("/usr/bin/zip"));
    QVERIFY(QFile::exists("/usr/bin/unzip"));
}

void TstUpdateInstall::init() {
    m_case = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/case-XXXXXX");
    QVERIFY(m_case->isValid());
    // Every character the shell would otherwise interpret.
    m_installDir = m_case->filePath("inst dir ' \" $HOME ` \\ é");
    m_running = m_installDir + "/Vantrove.app";
    makeApp(m_running, "old");
    m_mark = m_case->filePath("started");
    qputenv(markVariable, m_mark.toLocal8Bit());
    m_quitCalled = false;
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TstUpdateInstall::serve(const QByteArray &body, int status) {
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.headers = {{"Content-Type", status == 200 ? "application/zip" : "text/html"}};
    m_server->route("GET", "/Vantrove.zip", [response](const FakeRequest &) { return response; });
}

InstallTarget TstUpdateInstall::targetRecordingQuit() {
    return {m_running, [this] { m_quitCalled = true; }};
}

void TstUpdateInstall::installs_data() {
    QTest::addColumn<QStringList>("apps"); // top-level bundles of the archive, in archive order
    QTest::addColumn<bool>("upperCaseDigest");
    QTest::addColumn<QString>("installed");

    QTest::newRow("same name") << QStringList{"Vantrove.app"} << false << "Vantrove.app";
    QTest::newRow("other name, upper-case digest")
        << QStringList{"Other.app"} << true << "Other.app";
    QTest::newRow("Vantrove.app after another bundle")
        << QStringList{"A.app", "Vantrove.app"} << false << "Vantrove.app";
    QTest::newRow("Vantrove.app before another bundle")
        << QStringList{"Vantrove.app", "Z.app"} << false << "Vantrove.app";
    QTest::newRow("upper-case extension passed over")
        << QStringList{"X.APP", "b.app"} << false << "b.app";
    QTest::newRow("hidden bundle") << QStringList{".beta.app"} << false << ".beta.app";
}

void TstUpdateInstall::installs() {
    QFETCH(QStringList, apps);
    QFETCH(bool, upperCaseDigest);
    QFETCH(QString, installed);

    install(QTest::currentDataTag(), apps, upperCaseDigest, installed, false);
}

// A release made on this machine by the packaging command is offered by a file:// URL.
void TstUpdateInstall::installsFromALocalRelease() {
    install("local", {"Vantrove.app"}, false, "Vantrove.app", true);
}

void TstUpdateInstall::install(const QString &name, const QStringList &apps, bool upperCaseDigest,
                               const QString &installed, bool local) {
    const QString archivePath = archiveOf(name, apps);
    const QByteArray archive = readFile(archivePath);
    serve(archive);
    const QString digest = sha256Hex(archive);
    const QStringList before = workDirs();

    const QUrl url = local ? QUrl::fromLocalFile(archivePath) : m_server->url("/Vantrove.zip");
    const Manifest manifest{"2.0", url.toString(QUrl::FullyEncoded),
                            upperCaseDigest ? digest.toUpper() : digest, std::nullopt};
    const Outcome outcome = QCoro::waitFor(attempt(manifest, targetRecordingQuit()));
    QVERIFY2(!outcome.failed, qPrintable(outcome.description));
    QVERIFY(m_quitCalled);
    QCOMPARE(m_server->requests().size(), local ? 0 : 1);

    // The swap happens in the background, after the program would have quit.
    const QString target = m_installDir + "/" + installed;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_mark), 10000);
    QCOMPARE(QString::fromUtf8(readFile(m_mark)), target + "/bin/vantrove");
    QCOMPARE(readFile(target + "/build"), "new " + installed.toUtf8());
    // Only the new bundle is left: the running one was replaced or removed, and the other
    // bundles of the archive were not installed.
    QCOMPARE(QDir(m_installDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{installed});

    const QStringList made = added(before, workDirs());
    QCOMPARE(made.size(), 1);
    const QByteArray script = readFile(QDir::tempPath() + "/" + made.first() + "/swap.sh");
    QVERIFY(script.startsWith("#!/bin/bash\nsleep 1\n"));
    QVERIFY(!script.endsWith('\n'));
}

void TstUpdateInstall::failures_data() {
    QTest::addColumn<QString>("archive"); // good, deeper, upper, corrupt or page
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url"); // empty: where the archive is served
    // The feed's sha256: none, empty, served (the digest of the served body), served+space,
    // good (the digest of the good archive, whatever is served) or other.
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("outCreated");

    const QString checksum = "Somme de contrôle invalide (archive corrompue)";
    const QString noApp = "Archive invalide (aucun .app trouvé)";

    QTest::newRow("no sha256") << "good" << 200 << ""
                               << "none" << checksum << false;
    QTest::newRow("empty sha256") << "good" << 200 << ""
                                  << "empty" << checksum << false;
    QTest::newRow("digest with a trailing space") << "good" << 200 << ""
                                                  << "served+space" << checksum << false;
    QTest::newRow("digest of other bytes") << "good" << 200 << ""
                                           << "other" << checksum << false;
    QTest::newRow("404 page") << "page" << 404 << ""
                              << "good" << checksum << false;
    QTest::newRow("bundle one level deeper") << "deeper" << 200 << ""
                                             << "served" << noApp << true;
    QTest::newRow("upper-case extension only") << "upper" << 200 << ""
                                               << "served" << noApp << true;
    // unzip gives up before it creates the folder.
    QTest::newRow("corrupt archive with its digest")
        << "corrupt" << 200 << ""
        << "served"
        << "Archive invalide (échec /usr/bin/unzip code 9)" << false;
    QTest::newRow("not a URL") << "good" << 200 << "http://exa mple.com/a b.zip"
                               << "good"
                               << "Lien de mise à jour invalide" << false;
}

void TstUpdateInstall::failures() {
    QFETCH(QString, archive);
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(QString, digest);
    QFETCH(QString, description);
    QFETCH(bool, outCreated);

    const QByteArray good = readFile(archiveOf("good", {"Vantrove.app"}));
    QByteArray body;
    if (archive == "good") {
        body = good;
    } else if (archive == "deeper") {
        const QString staging = m_root.filePath("staging-deeper");
        makeApp(staging + "/release/Vantrove.app", "new");
        body = readFile(zipEntries(staging, {"release"}, m_root.filePath("deeper.zip")));
    } else if (archive == "upper") {
        body = readFile(archiveOf("upper", {"X.APP"}));
    } else if (archive == "corrupt") {
        body = "PK\x03\x04 this is not a zip archive";
    } else {
        body = "<html><body><h1>404 Not Found</h1></body></html>";
    }
    QVERIFY(!body.isEmpty());
    serve(body, status);

    std::optional<QString> sha256;
    if (digest == "empty")
        sha256 = QString();
    else if (digest == "served")
        sha256 = sha256Hex(body);
    else if (digest == "served+space")
        sha256 = sha256Hex(body) + " ";
    else if (digest == "good")
        sha256 = sha256Hex(good);
    else if (digest == "other")
        sha256 = sha256Hex("other");

    const QStringList before = workDirs();
    const Manifest manifest{
        "2.0", url.isEmpty() ? m_server->url("/Vantrove.zip").toString(QUrl::FullyEncoded) : url,
        sha256, std::nullopt};
    const Outcome outcome = QCoro::waitFor(attempt(manifest, targetRecordingQuit()));

    QVERIFY(outcome.failed);
    QCOMPARE(outcome.description, description);
    QVERIFY(!m_quitCalled);
    QCOMPARE(readFile(m_running + "/build"), QByteArray("old"));

    const QStringList made = added(before, workDirs());
    if (!url.isEmpty()) {
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(made.isEmpty());
        return;
    }
    QCOMPARE(made.size(), 1);
    static const QRegularExpression name(
        "^vantrove-update-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QVERIFY2(name.match(made.first()).hasMatch(), qPrintable(made.first()));
    const QString workDir = QDir::tempPath() + "/" + made.first();
    QCOMPARE(readFile(workDir + "/update.zip"), body);
    QCOMPARE(QFileInfo::exists(workDir + "/out"), outCreated);
    QVERIFY(!QFileInfo::exists(workDir + "/swap.sh"));
}

void TstUpdateInstall::transportFailurePassesThrough() {
    const QUrl url = m_server->url("/Vantrove.zip");
    m_server->close();
    const QStringList before = workDirs();

    const Manifest manifest{"2.0", url.toString(), QString(64, '0'), std::nullopt};
    const Outcome outcome = QCoro::waitFor(attempt(manifest, targetRecordingQuit()));

    QVERIFY(outcome.failed);
    QVERIFY2(outcome.transport, qPrintable(outcome.description));
    QVERIFY(!outcome.description.isEmpty());
    QVERIFY(!m_quitCalled);
    QCOMPARE(workDirs(), before);
}

void TstUpdateInstall::twoFailedAttemptsLeaveTwoWorkFolders() {
    serve(readFile(archiveOf("twice", {"Vantrove.app"})));
    const QStringList before = workDirs();
    const Manifest manifest{"2.0", m_server->url("/Vantrove.zip").toString(), std::nullopt,
                            std::nullopt};

    for (int i = 0; i < 2; ++i) {
        const Outcome outcome = QCoro::waitFor(attempt(manifest, targetRecordingQuit()));
        QCOMPARE(outcome.kind, UpdaterError::Kind::checksum);
    }

    const QStringList made = added(before, workDirs());
    QCOMPARE(made.size(), 2);
    for (const QString &name : made)
        QVERIFY(QFileInfo::exists(QDir::tempPath() + "/" + name + "/update.zip"));
}

void TstUpdateInstall::refusesOutsideABundle() {
    serve(readFile(archiveOf("outside", {"Vantrove.app"})));
    const QStringList before = workDirs();
    const Manifest manifest{"2.0", m_server->url("/Vantrove.zip").toString(), QString(64, '0'),
                            std::nullopt};

    const Outcome outcome = QCoro::waitFor(
        attempt(manifest, InstallTarget{std::nullopt, [this] { m_quitCalled = true; }}));

    QCOMPARE(outcome.kind, UpdaterError::Kind::notInBundle);
    QVERIFY(!outcome.description.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(workDirs(), before);
    QVERIFY(!m_quitCalled);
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
