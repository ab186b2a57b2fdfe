#include "aabbuilder.h"
#include "aabinspector.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

QTEST_GUILESS_MAIN(TestInspectCli)
#include "tst_inspectcli.moc"
