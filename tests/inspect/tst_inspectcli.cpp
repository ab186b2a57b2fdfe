#include "aabbuilder.h"
#include "aabinspector.h"
#include "clirunner.h"
#include "jarsigning.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using Run = CliRunner::Result;

class TestInspectCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void linesInArgumentOrder();
    void allInspected();
    void usageError();
    void detailsLines();
    void nativeLibrariesOfARealBundle();
    void zeroFieldBombWithinDataLimit_data();
    void zeroFieldBombWithinDataLimit();
    void encryptedManifestWithTerminal();
    void nameNotUtf8_data();
    void nameNotUtf8();
    void frontLoadsNoQt();

private:
    Run run(const QStringList &arguments) { return m_runner.cli(arguments); }

    QString m_program = CliRunner::buildProgram();
    QTemporaryDir m_dir;
    CliRunner m_runner; // in m_dir
};

void TestInspectCli::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_runner.isValid());
    m_runner.setWorkingDirectory(m_dir.path());
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));

    QVERIFY(!AabBuilder::writeBundle(m_dir.filePath("good one.aab"), "com.example.cli", 42,
                                     QStringLiteral("1.2"))
                 .isEmpty());
    QVERIFY(!AabBuilder::writeBundle(m_dir.filePath("minimal.aab"), "com.example.min").isEmpty());
    QVERIFY(!AabBuilder::writeBundle(m_dir.filePath("sub/ünïcode.bundle"), "com.exemple.été", -3,
                                     QStringLiteral("2.0 \"β\" \\ é"))
                 .isEmpty());
    QFile bad(m_dir.filePath("bad.aab"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a zip\n");
}

void TestInspectCli::linesInArgumentOrder() {
    const QString missing = m_dir.filePath("missing.aab");
    const Run result = run({"inspect", "bad.aab", "good one.aab", missing, "minimal.aab"});

    // The errors are the inspection's own descriptions, whatever the tool printed.
    QString badError;
    try {
        (void)AABInspector::inspect(QUrl::fromLocalFile(m_dir.filePath("bad.aab")));
    } catch (const AABInspectorError &error) {
        badError = error.description();
    }
    QVERIFY(badError.startsWith("Décompression impossible ("));

    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QByteArray());
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], QByteArray()); // every line ends with a line break

    // unzip's message runs over several lines: it must come out escaped, on one line.
    QVERIFY2(lines[0].startsWith("{\"file\":\"bad.aab\",\"error\":\"Décompression impossible ("),
             lines[0].constData());
    const QJsonObject bad = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(bad.keys(), (QStringList{"error", "file"}));
    QCOMPARE(bad.value("error").toString(), badError);

    QCOMPARE(lines[1], "{\"file\":\"good one.aab\",\"applicationId\":\"com.example.cli\","
                       "\"versionCode\":42,\"versionName\":\"1.2\"}");
    QCOMPARE(lines[2], "{\"file\":\"" + missing.toUtf8() +
                           "\",\"error\":\"Décompression impossible (fichier introuvable)\"}");
    QCOMPARE(lines[3], "{\"file\":\"minimal.aab\",\"applicationId\":\"com.example.min\"}");
}

void TestInspectCli::allInspected() {
    const Run result = run({"inspect", "./sub/../sub/ünïcode.bundle", "minimal.aab"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out,
             QByteArray("{\"file\":\"./sub/../sub/ünïcode.bundle\","
                        "\"applicationId\":\"com.exemple.été\",\"versionCode\":-3,"
                        "\"versionName\":\"2.0 \\\"β\\\" \\\\ é\"}\n"
                        "{\"file\":\"minimal.aab\",\"applicationId\":\"com.example.min\"}\n"));
}

void TestInspectCli::usageError() {
    const Run result = run({"inspect"});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY(!result.err.trimmed().isEmpty());
}

// --details: everything read, the fingerprint keytool gives, in one line per file.
void TestInspectCli::detailsLines() {
    const QString keystore = m_dir.filePath("cli.jks");
    QVERIFY(JarSigning::makeKey(keystore, "CN=Interface, O=Exemple, C=FR"));
    const QString path = AabBuilder::writeBundleWith(
        m_dir.filePath("signed.aab"), AabBuilder::manifestFor("com.example.signed", 8, "2.1"),
        {{"base/lib/arm64-v8a/libz.so", "elf"}});
    QVERIFY(!path.isEmpty());
    QVERIFY(JarSigning::sign(path, keystore));
    const QStringList fingerprints = JarSigning::keytoolFingerprints(path);
    QCOMPARE(fingerprints.size(), 2);

    const Run result = run({"inspect", "--details", "signed.aab", "bad.aab"});
    QCOMPARE(result.exitCode, 1);
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 3);
    const QJsonObject line = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(line.value("applicationId").toString(), QStringLiteral("com.example.signed"));
    QCOMPARE(line.value("versionCode").toInteger(), 8);
    QCOMPARE(line.value("minSdk").toInteger(), AabBuilder::minSdk);
    QCOMPARE(line.value("targetSdk").toInteger(), AabBuilder::targetSdk);
    QCOMPARE(line.value("debuggable").toBool(true), false);
    QCOMPARE(line.value("permissions").toArray(), QJsonArray());
    QCOMPARE(line.value("abis").toArray(), QJsonArray{"arm64-v8a"});
    QCOMPARE(line.value("modules").toArray(), QJsonArray{"base"});
    QCOMPARE(line.value("size").toInteger(), QFileInfo(path).size());
    const QJsonObject signing = line.value("signing").toObject();
    QCOMPARE(signing.value("signed").toBool(), true);
    QCOMPARE(signing.value("verified").toBool(), true);
    QCOMPARE(signing.value("certSha256").toString(), fingerprints.at(0));
    QCOMPARE(signing.value("certSha1").toString(), fingerprints.at(1));
    QCOMPARE(signing.value("subject").toString(), QStringLiteral("CN=Interface, O=Exemple, C=FR"));
    QCOMPARE(signing.value("debugCertificate").toBool(true), false);
    QVERIFY(signing.value("notAfter").toString().endsWith('Z'));
    // The keys in the documented order.
    QVERIFY(lines[0].startsWith("{\"file\":\"signed.aab\",\"applicationId\""));
    QVERIFY(lines[0].indexOf("\"targetSdk\"") < lines[0].indexOf("\"debuggable\""));
    QVERIFY(lines[0].indexOf("\"size\"") < lines[0].indexOf("\"signing\""));
    QVERIFY(QJsonDocument::fromJson(lines[1]).object().contains("error"));
    QVERIFY(!signing.contains("reason"));

    // A member changed after signing: jarsigner refuses the bundle, and the details say why.
    QVERIFY(AabBuilder::replaceMember(path, "base/lib/arm64-v8a/libz.so", "other elf"));
    QVERIFY(!JarSigning::jarsignerVerifies(path));
    const Run changed = run({"inspect", "--details", "signed.aab"});
    QCOMPARE(changed.exitCode, 0);
    const QJsonObject refused =
        QJsonDocument::fromJson(changed.out).object().value("signing").toObject();
    QCOMPARE(refused.value("signed").toBool(), true);
    QCOMPARE(refused.value("verified").toBool(true), false);
    QVERIFY2(refused.value("reason").toString().startsWith("base/lib/arm64-v8a/libz.so "),
             changed.out.constData());
    QCOMPARE(refused.value("certSha256").toString(), fingerprints.at(0));

    // Without files, --details is a usage error too.
    QCOMPARE(run({"inspect", "--details"}).exitCode, 2);
}

// The real bundle's four ABIs at 4 KB, its components and sizes, after every key there was.
void TestInspectCli::nativeLibrariesOfARealBundle() {
    const QString fixture = qEnvironmentVariable("VANTROVE_FIXTURES") + "/simplecounter-2020.aab";
    if (!QFile::exists(fixture))
        QSKIP("the real bundles are not here");
    const Run result = run({"inspect", "--details", fixture});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject line = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(line.value("modules").toArray(), QJsonArray{"base"});
    QMap<QString, qint64> aligns;
    for (const QJsonValue &library : line.value("nativeLibraries").toArray())
        aligns.insert(library.toObject().value("abi").toString(),
                      library.toObject().value("align").toInteger());
    QCOMPARE(aligns, (QMap<QString, qint64>{
                         {"arm64-v8a", 4096}, {"armeabi-v7a", 4096}, {"x86", 4096}, {"x86_64", 4096}}));
    const QJsonArray components = line.value("components").toArray();
    QVERIFY(!components.isEmpty());
    const QJsonObject launcher = components.first().toObject();
    QCOMPARE(launcher.value("kind").toString(), QStringLiteral("activity"));
    QVERIFY(launcher.value("intentFilter").toBool());
    QVERIFY(!launcher.contains("exported"));
    const QJsonObject base = line.value("moduleSizes").toArray().first().toObject();
    QCOMPARE(base.value("name").toString(), QStringLiteral("base"));
    QVERIFY(base.value("compressed").toInteger() < base.value("uncompressed").toInteger());
    QCOMPARE(line.value("mapping").toBool(), true);
    QCOMPARE(line.value("nativeSymbols").toBool(true), false);
    // The new keys come after every key there was.
    QVERIFY(result.out.indexOf("\"signing\"") < result.out.indexOf("\"nativeLibraries\""));
    QVERIFY(result.out.indexOf("\"moduleSizes\"") < result.out.indexOf("\"mapping\""));
}

// The bombs run under a limit on the program's data memory: each reads in a few megabytes, where
// reading that kept every field needed about a gigabyte per 20 KB of zero bytes.
void TestInspectCli::zeroFieldBombWithinDataLimit_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("line"); // what follows {"file":"bomb.aab",
    const QByteArray manifest = AabBuilder::manifestFor("com.example.bomb", 7, {});
    QTest::newRow("1 MiB of zero bytes")
        << manifest + QByteArray(1024 * 1024, '\0')
        << QByteArray(R"("applicationId":"com.example.bomb","versionCode":7})");
    QTest::newRow("past the size limit")
        << manifest + QByteArray(20 * 1024 * 1024, '\0')
        << QByteArray(R"("error":"Manifeste trop volumineux (plus de 16 Mio) : ce fichier n'est )"
                      R"(pas un AAB valide"})");
}

void TestInspectCli::zeroFieldBombWithinDataLimit() {
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, line);
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        QSKIP("prlimit is missing");
    QVERIFY(!AabBuilder::writeBundleWith(m_dir.filePath("bomb.aab"), manifest).isEmpty());

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps its shadow memory as data: under it no such limit can hold, and only
    // the answer is checked.
    const Run result = run({QStringLiteral("inspect"), QStringLiteral("bomb.aab")});
#else
    const Run result =
        m_runner.run(QStringLiteral("prlimit"),
                     {QStringLiteral("--data=%1").arg(256 << 20), QStringLiteral("--"), m_program,
                      QStringLiteral("inspect"), QStringLiteral("bomb.aab")});
#endif
    QVERIFY(!result.timedOut);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, R"({"file":"bomb.aab",)" + line + '\n');
}

// unzip asks for the password of an encrypted member on the terminal, which it opens itself
// whatever its standard input: run with one, the inspection must still fail at once.
void TestInspectCli::encryptedManifestWithTerminal() {
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux) is missing, no terminal to give");
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath("base/manifest")));
    QFile member(work.filePath("base/manifest/AndroidManifest.xml"));
    QVERIFY(member.open(QIODevice::WriteOnly));
    member.write(AabBuilder::manifestFor("com.example.secret", 1, {}));
    member.close();
    QProcess zip;
    zip.setWorkingDirectory(work.path());
    zip.start(QStringLiteral("/usr/bin/zip"),
              {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"),
               m_dir.filePath("secret.aab"), QStringLiteral("base/manifest/AndroidManifest.xml")});
    QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);

    // script gives the command a terminal of its own; its output comes back through it.
    CliRunner terminal;
    terminal.setWorkingDirectory(m_dir.path());
    terminal.setTimeout(30000);
    const Run result =
        terminal.run(QStringLiteral("script"),
                     {QStringLiteral("-qec"), m_program + QStringLiteral(" inspect secret.aab"),
                      QStringLiteral("/dev/null")});
    QVERIFY2(!result.timedOut, "the inspection waits for a password");
    const QByteArray out = result.out;
    QVERIFY2(out.contains(R"({"file":"secret.aab","error":"Décompression impossible ()"),
             out.constData());
    QVERIFY2(out.contains("password"), out.constData());
    QCOMPARE(result.exitCode, 1);
}

void TestInspectCli::nameNotUtf8_data() {
    QTest::addColumn<bool>("details");
    QTest::newRow("inspect") << false;
    QTest::newRow("inspect --details") << true;
}

// A name that is not UTF-8 is opened by its bytes, and shown with U+FFFD in their place.
void TestInspectCli::nameNotUtf8() {
    QFETCH(bool, details);
    const QString folder = qEnvironmentVariable("VANTROVE_FIXTURES");
    QFile table(folder + "/expected.tsv");
    if (folder.isEmpty() || !table.open(QIODevice::ReadOnly | QIODevice::Text))
        QSKIP("no folder of real bundles here");
    table.readLine();
    QStringList row;
    while (!table.atEnd() && (row.size() < 8 || row[5].isEmpty()))
        row = QString::fromUtf8(table.readLine()).split(u'\t');
    QVERIFY(row.size() >= 8 && !row[5].isEmpty());
    QFile fixture(QDir(folder).filePath(row[0]));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();

    const QByteArray name = "bad\xff\xfename.aab";
    const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    QVERIFY(written);

    const Run result = details ? m_runner.cliBytes({"inspect", "--details", name})
                               : m_runner.cliBytes({"inspect", name});
    ::unlink(path.constData());
    QVERIFY2(result.exitCode == 0, result.out.constData());
    const QByteArray start =
        "{\"file\":\"bad\xef\xbf\xbd\xef\xbf\xbdname.aab\",\"applicationId\":\"" + row[5].toUtf8() +
        "\",\"versionCode\":" + row[6].toUtf8() + ",\"versionName\":\"" + row[7].toUtf8() + '"';
    QVERIFY2(result.out.startsWith(start), result.out.constData());
    if (details) {
        const QJsonObject line = QJsonDocument::fromJson(result.out).object();
        QCOMPARE(line.value("size").toInteger(), bytes.size());
    } else {
        QCOMPARE(result.out, start + "}\n");
    }
}

// vantrove-cli starts like a tool: it loads no Qt library (linked statically, it loads nothing).
void TestInspectCli::frontLoadsNoQt() {
    if (QStandardPaths::findExecutable(QStringLiteral("ldd")).isEmpty())
        QSKIP("ldd is missing");
    QProcess ldd;
    ldd.setProcessChannelMode(QProcess::MergedChannels);
    ldd.start(QStringLiteral("ldd"), {m_program});
    QVERIFY(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAll();
    QVERIFY2(!libraries.contains("libQt") && !libraries.contains("libicu"), libraries.constData());
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY2(libraries.contains("not a dynamic executable"), libraries.constData());
#endif
}

QTEST_GUILESS_MAIN(TestInspectCli)
#include "tst_inspectcli.moc"
