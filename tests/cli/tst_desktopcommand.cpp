#include "clirunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// `vantrove-cli desktop install|uninstall` run from a bundle laid out as tools/package.sh lays
// it out, into a data folder of the test's own, checked with the desktop's own tools.

namespace {

const QString mimeType = QStringLiteral("application/x-android-app-bundle");
const QStringList installedFiles = {
    QStringLiteral("applications/com.quendral.Vantrove.desktop"),
    QStringLiteral("icons/hicolor/scalable/apps/com.quendral.Vantrove.svg"),
    QStringLiteral("metainfo/com.quendral.Vantrove.metainfo.xml"),
    QStringLiteral("mime/packages/com.quendral.Vantrove.xml"),
};

using Run = CliRunner::Result;

bool copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(content) == content.size();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDesktopCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void installValidates();
    void entryLaunchesThisBundle();
    void aabTypeWinsOverAuthorware();
    void uninstallRemovesEverything();
    void failedInstallChangesNothing();
    void refusedOutsideBundle();
    void refusedPercentInPath();
    void usage_data();
    void usage();

private:
    Run run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &extra = {}) const;
    QString tool(const QString &name, const QString &package);
    QString queryFiletype(const QString &file, const QProcessEnvironment &extra = {});
    bool makeBundle(const QString &bundle);

    QTemporaryDir m_root;
    // A home of each test function's own.
    std::unique_ptr<CliRunner> m_runner;
    QString m_bundle;
    QString m_cli;
    QString m_dataHome;
};

// A bundle laid out as tools/package.sh lays it out: the built vantrove-cli and
// vantrove-cli-local, the application standing in as a script that records how it was started,
// and data/ of the sources as share/.
bool TestDesktopCommand::makeBundle(const QString &bundle) {
    const QString program = bundle + "/bin/vantrove";
    return QDir().mkpath(bundle + "/bin") &&
           QFile::copy(CliRunner::buildProgram("vantrove-cli"), bundle + "/bin/vantrove-cli") &&
           // The front hands `desktop` to the Qt program beside it.
           QFile::copy(CliRunner::buildProgram("vantrove-cli-local"),
                       bundle + "/bin/vantrove-cli-local") &&
           writeFile(program,
                     "#!/bin/sh\n"
                     "out=\"$(dirname \"$0\")/../launched\"\n"
                     "printf '%s\\n' \"$0\" \"$@\" >\"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n") &&
           QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner) &&
           copyTree(qEnvironmentVariable("VANTROVE_SOURCE_DIR") + "/data", bundle + "/share");
}

void TestDesktopCommand::initTestCase() {
    QVERIFY(m_root.isValid());
    // Every character the Exec quoting rules single out, and one outside ASCII.
    m_bundle = m_root.filePath(QStringLiteral("Mes \"apps\" $HOME `x` it's \\ é/Vantrove.app"));
    m_cli = m_bundle + "/bin/vantrove-cli";
    QVERIFY(makeBundle(m_bundle));
}

void TestDesktopCommand::init() {
    m_runner = std::make_unique<CliRunner>();
    QVERIFY(m_runner->isValid());
    m_dataHome = m_runner->dataHome();
}

Run TestDesktopCommand::run(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &extra) const {
    return m_runner->run(program, arguments, extra);
}

QString TestDesktopCommand::tool(const QString &name, const QString &package) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing: install the Debian package %s (./vantrove.sh test does)",
                 qPrintable(name), qPrintable(package));
    return path;
}

QString TestDesktopCommand::queryFiletype(const QString &file, const QProcessEnvironment &extra) {
    const Run query = run(tool("xdg-mime", "xdg-utils"), {"query", "filetype", file}, extra);
    return query.exitCode == 0 ? query.outText().trimmed()
                               : QStringLiteral("(failed) ") + query.errText();
}

void TestDesktopCommand::installValidates() {
    const Run install = run(m_cli, {"desktop", "install"});
    QVERIFY2(install.exitCode == 0, install.err.constData());
    for (const QString &file : installedFiles)
        QVERIFY2(QFileInfo::exists(m_dataHome + "/" + file), qPrintable(file));
    QVERIFY(QFileInfo::exists(m_dataHome + "/mime/mime.cache"));

    const QString desktopValidate = tool("desktop-file-validate", "desktop-file-utils");
    const QString appstream = tool("appstreamcli", "appstream");
    QVERIFY(!desktopValidate.isEmpty() && !appstream.isEmpty());
    const Run entry = run(desktopValidate, {m_dataHome + "/" + installedFiles[0]});
    QVERIFY2(entry.exitCode == 0 && entry.out.isEmpty(), (entry.out + entry.err).constData());
    // Not --strict: Debian 12's AppStream (0.16) reports the <developer> of AppStream 1.0 as an
    // unknown tag; tests/package/metainfo.sh holds the metainfo to everything else.
    const Run metainfo =
        run(appstream, {"validate", "--no-net", "--pedantic", m_dataHome + "/" + installedFiles[2]});
    QVERIFY2(metainfo.exitCode == 0, (metainfo.out + metainfo.err).constData());

    // A second install over the first changes nothing.
    const QByteArray first = readFile(m_dataHome + "/" + installedFiles[0]);
    QCOMPARE(run(m_cli, {"desktop", "install"}).exitCode, 0);
    QCOMPARE(readFile(m_dataHome + "/" + installedFiles[0]), first);

    QVERIFY(writeFile(m_dataHome + "/x.aab", "PK\x03\x04"));
    QCOMPARE(queryFiletype(m_dataHome + "/x.aab"), mimeType);
}

// GLib reads the entry as the desktop does: the quoted Exec must start this bundle's program,
// with the file, whatever the bundle's path holds.
void TestDesktopCommand::entryLaunchesThisBundle() {
    QCOMPARE(run(m_cli, {"desktop", "install"}).exitCode, 0);
    const QString gio = tool("gio", "libglib2.0-bin");
    QVERIFY(!gio.isEmpty());
    const QString launched = m_bundle + "/launched";
    QFile::remove(launched);
    const QString bundleFile = m_root.filePath("release 1.aab");
    QVERIFY(writeFile(bundleFile, "PK\x03\x04"));
    const Run launch = run(gio, {"launch", m_dataHome + "/" + installedFiles[0], bundleFile});
    QVERIFY2(launch.exitCode == 0, launch.err.constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(launched), 10000);
    QCOMPARE(QString::fromUtf8(readFile(launched)),
             m_bundle + "/bin/vantrove\n" + bundleFile + "\n");
}

// Lists derived from mime.types give *.aab to Authorware; a system database that says so must
// not win over the type we install for the user.
void TestDesktopCommand::aabTypeWinsOverAuthorware() {
    const QString system = m_root.filePath("system-with-authorware");
    QVERIFY(
        writeFile(system + "/mime/packages/authorware.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"application/x-authorware-bin\">\n"
                  "    <comment>Authorware binary</comment>\n"
                  "    <glob pattern=\"*.aab\"/>\n"
                  "  </mime-type>\n"
                  "</mime-info>\n"));
    const QString updateMime = tool("update-mime-database", "shared-mime-info");
    QVERIFY(!updateMime.isEmpty());
    QCOMPARE(run(updateMime, {system + "/mime"}).exitCode, 0);

    QProcessEnvironment desktop;
    desktop.insert("XDG_DATA_DIRS", system);
    desktop.insert("XDG_CURRENT_DESKTOP", "GNOME");
    QVERIFY(writeFile(m_dataHome + "/x.aab", "PK\x03\x04"));
    QCOMPARE(queryFiletype(m_dataHome + "/x.aab", desktop), "application/x-authorware-bin");
    QCOMPARE(run(m_cli, {"desktop", "install"}).exitCode, 0);
    QCOMPARE(queryFiletype(m_dataHome + "/x.aab", desktop), mimeType);
}

void TestDesktopCommand::uninstallRemovesEverything() {
    QCOMPARE(run(m_cli, {"desktop", "install"}).exitCode, 0);
    QVERIFY(writeFile(m_dataHome + "/x.aab", "PK\x03\x04"));
    QCOMPARE(queryFiletype(m_dataHome + "/x.aab"), mimeType);

    // Uninstalling needs no bundle: the build tree's program does it as well.
    const QString buildTreeCli = CliRunner::buildProgram();
    const Run uninstall = run(buildTreeCli, {"desktop", "uninstall"});
    QVERIFY2(uninstall.exitCode == 0, uninstall.err.constData());
    for (const QString &file : installedFiles)
        QVERIFY2(!QFileInfo::exists(m_dataHome + "/" + file), qPrintable(file));
    QVERIFY(queryFiletype(m_dataHome + "/x.aab") != mimeType);

    const Run again = run(m_cli, {"desktop", "uninstall"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("Rien à désinstaller"), again.out.constData());
}

// The entry and icon are written first; when a later file cannot be written, the earlier ones
// are put back as they were.
void TestDesktopCommand::failedInstallChangesNothing() {
    const QString entry = m_dataHome + "/" + installedFiles[0];
    QVERIFY(writeFile(entry, "[Desktop Entry]\nName=Ancienne\n"));
    QVERIFY(writeFile(m_dataHome + "/metainfo", "a file where a folder is needed"));
    const Run install = run(m_cli, {"desktop", "install"});
    QCOMPARE(install.exitCode, 1);
    QVERIFY2(install.err.contains("rien n'a été installé"), install.err.constData());
    QCOMPARE(readFile(entry), QByteArray("[Desktop Entry]\nName=Ancienne\n"));
    QVERIFY(!QFileInfo::exists(m_dataHome + "/" + installedFiles[1]));
    QVERIFY(!QFileInfo::exists(m_dataHome + "/" + installedFiles[3]));
}

void TestDesktopCommand::refusedOutsideBundle() {
    const QString buildTreeCli = CliRunner::buildProgram();
    const Run install = run(buildTreeCli, {"desktop", "install"});
    QCOMPARE(install.exitCode, 1);
    QVERIFY2(install.err.contains("s'utilise depuis un Vantrove.app installé"),
             install.err.constData());
    QVERIFY(QDir(m_dataHome).isEmpty());
}

// GLib would look for the program under the "%%" the format requires and hide the entry.
void TestDesktopCommand::refusedPercentInPath() {
    const QString bundle = m_root.filePath("100% Android/Vantrove.app");
    QVERIFY(makeBundle(bundle));
    const Run install = run(bundle + "/bin/vantrove-cli", {"desktop", "install"});
    QCOMPARE(install.exitCode, 1);
    QVERIFY2(install.err.contains("Le chemin du bundle contient « % »"), install.err.constData());
    QVERIFY(QDir(m_dataHome).isEmpty());
}

void TestDesktopCommand::usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no action") << QStringList{"desktop"}
                               << "L'action manque : install ou uninstall.";
    QTest::newRow("unknown action")
        << QStringList{"desktop", "remove"} << "Action inconnue : « remove » (install ou uninstall).";
    QTest::newRow("extra argument")
        << QStringList{"desktop", "install", "now"} << "Argument en trop : « now ».";
}

// From the bundle, nothing is installed on a wrong line.
void TestDesktopCommand::usage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(m_cli, arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.errText(), message + "\nUsage : vantrove-cli desktop install|uninstall\n");
    QVERIFY(QDir(m_dataHome).isEmpty());
}

QTEST_GUILESS_MAIN(TestDesktopCommand)
#include "tst_desktopcommand.moc"
