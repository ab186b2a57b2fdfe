#include "aabbuilder.h"
#include "aabinspector.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestInspectCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void linesInArgumentOrder();
    void allInspected();
    void usageError();
    void zeroFieldBombWithinDataLimit_data();
    void zeroFieldBombWithinDataLimit();
    void encryptedManifestWithTerminal();

private:
    Run run(const QStringList &arguments);

    QString m_program;
    QTemporaryDir m_dir;
};

void TestInspectCli::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = qEnvironmentVariable("VANTROVE_BINARY_DIR") + "/src/cli/vantrove-cli";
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

Run TestInspectCli::run(const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_program, arguments);
    Run result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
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

    QProcess process;
    process.setWorkingDirectory(m_dir.path());
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps its shadow memory as data: under it no such limit can hold, and only
    // the answer is checked.
    process.start(m_program, {QStringLiteral("inspect"), QStringLiteral("bomb.aab")});
#else
    process.start(QStringLiteral("prlimit"),
                  {QStringLiteral("--data=%1").arg(256 << 20), QStringLiteral("--"), m_program,
                   QStringLiteral("inspect"), QStringLiteral("bomb.aab")});
#endif
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.readAllStandardOutput(), R"({"file":"bomb.aab",)" + line + '\n');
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
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("script"),
                  {QStringLiteral("-qec"), m_program + QStringLiteral(" inspect secret.aab"),
                   QStringLiteral("/dev/null")});
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(30000);
    if (!finished)
        process.kill();
    QVERIFY2(finished, "the inspection waits for a password");
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.contains(R"({"file":"secret.aab","error":"Décompression impossible ()"),
             out.constData());
    QVERIFY2(out.contains("password"), out.constData());
    QCOMPARE(process.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestInspectCli)
#include "tst_inspectcli.moc"
