#include "aabbuilder.h"
#include "aabinspector.h"
#include "manifestreader.h"
#include "memberextractor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using AabBuilder::Attribute;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What one inspection gave: the values, or the error.
struct Outcome {
    std::optional<AABInfo> info;
    std::optional<AABInspectorError::Kind> errorKind;
    QString errorDescription;
};

Outcome inspectUrl(const QUrl &url) {
    Outcome outcome;
    try {
        outcome.info = AABInspector::inspect(url);
    } catch (const AABInspectorError &error) {
        outcome.errorKind = error.kind();
        outcome.errorDescription = error.description();
    }
    return outcome;
}

Outcome inspectFile(const QString &path) {
    return inspectUrl(QUrl::fromLocalFile(path));
}

// The inspection on a thread of its own: one that hangs ends the test program instead of
// holding it until the suite's time limit.
Outcome inspectWithin(const QString &path, std::chrono::seconds limit) {
    auto inspection = std::async(std::launch::async, [path] { return inspectFile(path); });
    if (inspection.wait_for(limit) != std::future_status::ready)
        qFatal("the inspection of %s did not end within %lld s", qPrintable(path),
               qlonglong(limit.count()));
    return inspection.get();
}

// A socket file bound at `path`; the descriptor stays open until the program ends.
bool bindSocket(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

QByteArray invalidUtf8() {
    return QByteArray("\xC3\x28", 2);
}

Attribute rawText(const QByteArray &name, const QByteArray &text) {
    Attribute attribute;
    attribute.name = name;
    attribute.text = text;
    return attribute;
}

// The package a bundle gives, or the error it gives instead.
QString packageOf(const QString &path) {
    const Outcome outcome = inspectFile(path);
    return outcome.info ? outcome.info->applicationId : outcome.errorDescription;
}

QString detailOf(const QString &description) {
    const QString prefix = QStringLiteral("Décompression impossible (");
    if (!description.startsWith(prefix) || !description.endsWith(u')'))
        return {};
    return description.mid(prefix.size(), description.size() - prefix.size() - 1);
}

// A stand-in for the unzip tool: a shell script with the given body.
QString writeScript(const QTemporaryDir &dir, const QString &name, const QByteArray &body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

QList<QStringList> readExpectedTable(const QString &path) {
    QList<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList header = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (!line.isEmpty())
            rows.append(line.split(u'\t'));
    }
    return rows;
}

} // namespace

class TestAABInspector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void manifestValues_data();
    void manifestValues();
    void manifestErrors_data();
    void manifestErrors();
    void decimalRule_data();
    void decimalRule();

    void archiveErrors_data();
    void archiveErrors();
    void awkwardPaths_data();
    void awkwardPaths();
    void wildcardNameDoesNotMatchAnotherFile();
    void urlReturnedUnchanged();

    void toolFailures_data();
    void toolFailures();
    void toolThatCannotStart();
    void argumentsPassedWithoutShell();
    void bothPipesDrainedTogether();
    void toolStartsDetached();
    void toolOutputBounded();
    void toolTimeBounded();

    void hostileFiles_data();
    void hostileFiles();
    void nameNotUtf8();
    void zeroFieldBombs_data();
    void zeroFieldBombs();

    void realBundles_data();
    void realBundles();

private:
    QTemporaryDir m_dir;
    int m_counter = 0;
    QString nextPath() { return m_dir.filePath(QStringLiteral("b%1.aab").arg(++m_counter)); }
};

void TestAABInspector::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestAABInspector::manifestValues_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("package");
    QTest::addColumn<std::optional<qint64>>("versionCode");
    QTest::addColumn<std::optional<QString>>("versionName");

    using std::nullopt;
    const auto text = Attribute::withText;
    const Attribute package = text("package", "com.example.app");
    const auto withCompiled = [](Attribute attribute, quint64 decimal) {
        attribute.compiledDecimal = decimal;
        return attribute;
    };

    QTest::newRow("text values") << AabBuilder::manifest({package, text("versionCode", "42"),
                                                          text("versionName", "1.2")})
                                 << "com.example.app" << std::optional<qint64>(42)
                                 << std::optional<QString>("1.2");
    QTest::newRow("as the resource compiler writes it")
        << AabBuilder::manifestFor("org.example.real", 1010, QStringLiteral("v1.6.0"))
        << "org.example.real" << std::optional<qint64>(1010) << std::optional<QString>("v1.6.0");
    QTest::newRow("no versionName, no versionCode")
        << AabBuilder::manifest({package}) << "com.example.app" << std::optional<qint64>()
        << std::optional<QString>();
    QTest::newRow("empty text, compiled decimal")
        << AabBuilder::manifest({package, withCompiled(text("versionCode", ""), 42)})
        << "com.example.app" << std::optional<qint64>(42) << std::optional<QString>();
    QTest::newRow("compiled hexadecimal only")
        << AabBuilder::manifest({package, Attribute::withHex("versionCode", 42)})
        << "com.example.app" << std::optional<qint64>(42) << std::optional<QString>();
    QTest::newRow("text 0x2A beats compiled 42")
        << AabBuilder::manifest({package, withCompiled(text("versionCode", "0x2A"), 42)})
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("text +7") << AabBuilder::manifest(
                                    {package, withCompiled(text("versionCode", "+7"), 9)})
                             << "com.example.app" << std::optional<qint64>(7)
                             << std::optional<QString>();
    QTest::newRow("invalid UTF-8 text falls back to compiled")
        << AabBuilder::manifest({package, withCompiled(rawText("versionCode", invalidUtf8()), 5)})
        << "com.example.app" << std::optional<qint64>(5) << std::optional<QString>();
    QTest::newRow("negative compiled value does not read")
        << AabBuilder::manifest({package, Attribute::withDecimal("versionCode", quint64(-5))})
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("largest compiled value")
        << AabBuilder::manifest(
               {package, Attribute::withDecimal("versionCode", 9223372036854775807ULL)})
        << "com.example.app" << std::optional<qint64>(9223372036854775807LL)
        << std::optional<QString>();
    QTest::newRow("compiled versionName is written in decimal")
        << AabBuilder::manifest({package, Attribute::withHex("versionName", 255)})
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>("255");
    QTest::newRow("package only in a namespace")
        << AabBuilder::manifest({text("package", "com.example.ns").inAndroidNamespace()})
        << "com.example.ns" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("later duplicate wins")
        << AabBuilder::manifest({package, text("versionCode", "1"), text("versionName", "a"),
                                 text("package", "com.example.later"),
                                 text("versionCode", "2").inAndroidNamespace()})
        << "com.example.later" << std::optional<qint64>(2) << std::optional<QString>("a");
    QTest::newRow("later empty duplicate is not stored")
        << AabBuilder::manifest({package, text("versionName", "1.0"), text("versionName", "")})
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>("1.0");
    QTest::newRow("attribute with an invalid UTF-8 name is skipped")
        << AabBuilder::manifest({package, rawText(QByteArray("versionCode\xFF", 12), "3")})
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("non-ASCII text") << AabBuilder::manifest({text("package", "com.exemple.café"),
                                                             text("versionName", "2.0 « bêta » …")})
                                    << "com.exemple.café" << std::optional<qint64>()
                                    << std::optional<QString>("2.0 « bêta » …");
    // The text as written, a leading byte-order mark included.
    QTest::newRow("versionName starting with a byte-order mark")
        << AabBuilder::manifest({package, rawText("versionName", "\xEF\xBB\xBF"
                                                                 "1.0")})
        << "com.example.app" << std::optional<qint64>()
        << std::optional<QString>(QStringLiteral("\uFEFF1.0"));
    const QByteArray child = AabBuilder::elementNode(
        AabBuilder::element("uses-sdk", {text("versionCode", "99"), text("versionName", "child")}));
    QTest::newRow("child element attributes are not read")
        << AabBuilder::manifest({package}, {child}) << "com.example.app" << std::optional<qint64>()
        << std::optional<QString>();
    QTest::newRow("root element of any name")
        << AabBuilder::elementNode(AabBuilder::element("application", {package}))
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("first root element wins")
        << AabBuilder::elementNode(AabBuilder::element("manifest", {package})) +
               AabBuilder::elementNode(
                   AabBuilder::element("manifest", {text("package", "com.example.second")}))
        << "com.example.app" << std::optional<qint64>() << std::optional<QString>();
    QTest::newRow("damage after the root element")
        << AabBuilder::manifest({package, text("versionCode", "4")}) + QByteArray("\x12\x09zz", 4)
        << "com.example.app" << std::optional<qint64>(4) << std::optional<QString>();
    // The root element is cut short inside its third attribute: the first two still count.
    const QByteArray element =
        AabBuilder::element("manifest", {package, text("versionCode", "6")}) +
        AabBuilder::tag(4, 2) + AabBuilder::varint(40) + "\x12\x0b";
    QTest::newRow("damage inside the root element")
        << AabBuilder::lengthDelimitedField(1, element) << "com.example.app"
        << std::optional<qint64>(6) << std::optional<QString>();
}

void TestAABInspector::manifestValues() {
    QFETCH(QByteArray, manifest);
    QFETCH(QString, package);
    QFETCH(std::optional<qint64>, versionCode);
    QFETCH(std::optional<QString>, versionName);

    const QString path = AabBuilder::writeBundleWith(nextPath(), manifest);
    QVERIFY(!path.isEmpty());
    const Outcome outcome = inspectFile(path);
    QVERIFY2(outcome.info, qPrintable(outcome.errorDescription));
    QCOMPARE(outcome.info->applicationId, package);
    QCOMPARE(outcome.info->versionCode, versionCode);
    QCOMPARE(outcome.info->versionName, versionName);
}

void TestAABInspector::manifestErrors_data() {
    QTest::addColumn<std::optional<QByteArray>>("manifest");
    QTest::addColumn<AABInspectorError::Kind>("kind");
    QTest::addColumn<QString>("description");

    using Kind = AABInspectorError::Kind;
    const QString malformed = QStringLiteral("Manifeste illisible (format inattendu)");
    const QString noPackage = QStringLiteral("Aucun applicationId trouvé dans le manifeste");
    const QString empty = QStringLiteral("Manifeste vide dans l'AAB");

    QTest::newRow("empty member") << std::optional<QByteArray>(QByteArray()) << Kind::emptyManifest
                                  << empty;
    QTest::newRow("only a text node")
        << std::optional(AabBuilder::textNode("manifest")) << Kind::malformedManifest << malformed;
    QTest::newRow("root field with the wrong wire type")
        << std::optional(AabBuilder::varintField(1, 5)) << Kind::malformedManifest << malformed;
    QTest::newRow("not protobuf") << std::optional(QByteArray("<?xml version=\"1.0\"?>"))
                                  << Kind::malformedManifest << malformed;
    QTest::newRow("root without attributes")
        << std::optional(AabBuilder::manifest({})) << Kind::packageNotFound << noPackage;
    QTest::newRow("empty package")
        << std::optional(AabBuilder::manifest({Attribute::withText("package", "")}))
        << Kind::packageNotFound << noPackage;
    QTest::newRow("package not valid UTF-8")
        << std::optional(AabBuilder::manifest({rawText("package", invalidUtf8())}))
        << Kind::packageNotFound << noPackage;
    QTest::newRow("package only on a child")
        << std::optional(AabBuilder::manifest(
               {Attribute::withText("versionCode", "1")},
               {AabBuilder::elementNode(AabBuilder::element(
                   "application", {Attribute::withText("package", "com.example.child")}))}))
        << Kind::packageNotFound << noPackage;
    QTest::newRow("package under an empty name is ignored")
        << std::optional(AabBuilder::manifest({rawText("", "com.example.app")}))
        << Kind::packageNotFound << noPackage;
}

void TestAABInspector::manifestErrors() {
    QFETCH(std::optional<QByteArray>, manifest);
    QFETCH(AABInspectorError::Kind, kind);
    QFETCH(QString, description);

    const QString path = AabBuilder::writeBundleWith(nextPath(), manifest);
    QVERIFY(!path.isEmpty());
    const Outcome outcome = inspectFile(path);
    QVERIFY(!outcome.info);
    QCOMPARE(outcome.errorKind, kind);
    QCOMPARE(outcome.errorDescription, description);
}

void TestAABInspector::decimalRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("value");
    const std::optional<qint64> none;

    QTest::newRow("plain") << "42" << std::optional<qint64>(42);
    QTest::newRow("plus sign") << "+7" << std::optional<qint64>(7);
    QTest::newRow("minus sign") << "-7" << std::optional<qint64>(-7);
    QTest::newRow("leading zeros") << "007" << std::optional<qint64>(7);
    QTest::newRow("many leading zeros")
        << "000000000000000000000000042" << std::optional<qint64>(42);
    QTest::newRow("zero") << "0" << std::optional<qint64>(0);
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(INT64_MAX);
    QTest::newRow("smallest") << "-9223372036854775808" << std::optional<qint64>(INT64_MIN);
    QTest::newRow("one above largest") << "9223372036854775808" << none;
    QTest::newRow("one below smallest") << "-9223372036854775809" << none;
    QTest::newRow("far too large") << "99999999999999999999999" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("lone plus") << "+" << none;
    QTest::newRow("lone minus") << "-" << none;
    QTest::newRow("two signs") << "+-1" << none;
    QTest::newRow("trailing space") << "7 " << none;
    QTest::newRow("leading space") << " 7" << none;
    QTest::newRow("trailing newline") << "7\n" << none;
    QTest::newRow("hexadecimal") << "0x2A" << none;
    QTest::newRow("separator") << "1_000" << none;
    QTest::newRow("grouping") << "1,000" << none;
    QTest::newRow("decimal point") << "1.0" << none;
    QTest::newRow("exponent") << "1e3" << none;
    QTest::newRow("Arabic-Indic digits") << "\u0664\u0662" << none;
    QTest::newRow("full-width digits") << "\uFF14\uFF12" << none;
}

void TestAABInspector::decimalRule() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, value);
    QCOMPARE(ManifestReader::decimalInt64(text), value);
}

void TestAABInspector::archiveErrors_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("detailPart"); // a part of the tool's message, or the whole detail

    QTest::newRow("not a zip") << "lfs pointer"
                               << "End-of-central-directory signature not found";
    QTest::newRow("empty file") << "empty"
                                << "End-of-central-directory signature not found";
    QTest::newRow("truncated zip") << "truncated"
                                   << "End-of-central-directory signature not found";
    QTest::newRow("zip without the manifest")
        << "no manifest"
        << "filename not matched:  base/manifest/AndroidManifest.xml";
    // unzip -p prints nothing when the archive cannot be opened at all: the file is opened
    // before the tool runs, and the reason is given instead.
    QTest::newRow("missing file") << "missing"
                                  << "fichier introuvable";
}

void TestAABInspector::archiveErrors() {
    QFETCH(QString, shape);
    QFETCH(QString, detailPart);

    const QString path = nextPath();
    if (shape == "truncated") {
        QVERIFY(!AabBuilder::writeBundleWith(path, AabBuilder::manifestFor("a.b", 1, {}),
                                             {{"base/dex/classes.dex", QByteArray(4000, 'x')}})
                     .isEmpty());
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    } else if (shape == "no manifest") {
        QVERIFY(!AabBuilder::writeBundleWith(path, std::nullopt,
                                             {{"base/manifest/Other.xml", "x"},
                                              {"feature/manifest/AndroidManifest.xml",
                                               AabBuilder::manifestFor("a.b", 1, {})}})
                     .isEmpty());
    } else if (shape != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (shape == "lfs pointer")
            file.write("version https://git-lfs.github.com/spec/v1\nsize 51333256\n");
    }

    const Outcome outcome = inspectFile(path);
    QVERIFY(!outcome.info);
    QCOMPARE(outcome.errorKind, AABInspectorError::Kind::unzipFailed);
    const QString detail = detailOf(outcome.errorDescription);
    QVERIFY2(!detail.isEmpty(), qPrintable(outcome.errorDescription));
    QCOMPARE(detail, detail.trimmed());
    QVERIFY2(detail.contains(detailPart), qPrintable(detail));
}

void TestAABInspector::awkwardPaths_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "my app/release build.aab";
    QTest::newRow("quotes") << "it's \"the\" app.aab";
    QTest::newRow("dollar") << "$HOME $(true) `x`.aab";
    QTest::newRow("brackets") << "[release] app[1].aab";
    QTest::newRow("star and question mark") << "app*?.aab";
    QTest::newRow("non-ASCII") << "versión finale é.aab";
    QTest::newRow("no extension") << "bundle";
    QTest::newRow("leading dash") << "-p";
}

void TestAABInspector::awkwardPaths() {
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QCOMPARE(AabBuilder::writeBundle(path, "com.example.odd", 3, QStringLiteral("3.0")),
             QFileInfo(path).absoluteFilePath());

    const Outcome outcome = inspectFile(path);
    QVERIFY2(outcome.info, qPrintable(outcome.errorDescription));
    QCOMPARE(outcome.info->applicationId, QStringLiteral("com.example.odd"));
    QCOMPARE(outcome.info->versionCode, std::optional<qint64>(3));
}

void TestAABInspector::wildcardNameDoesNotMatchAnotherFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "a?c.aab" and "a*.aab" would also match "abc.aab" if they were taken as patterns.
    QVERIFY(
        !AabBuilder::writeBundle(dir.filePath("abc.aab"), "com.example.other", 1, {}).isEmpty());
    QVERIFY(
        !AabBuilder::writeBundle(dir.filePath("a?c.aab"), "com.example.question", 2, {}).isEmpty());
    QVERIFY(!AabBuilder::writeBundle(dir.filePath("a*.aab"), "com.example.star", 3, {}).isEmpty());
    QVERIFY(!AabBuilder::writeBundle(dir.filePath("[ab]c.aab"), "com.example.bracket", 4, {})
                 .isEmpty());
    QVERIFY(!AabBuilder::writeBundle(dir.filePath("bc.aab"), "com.example.bc", 5, {}).isEmpty());
    QVERIFY(!AabBuilder::writeBundle(dir.filePath("x\\y.aab"), "com.example.backslash", 6, {})
                 .isEmpty());
    QVERIFY(
        !AabBuilder::writeBundle(dir.filePath("x\\y?.aab"), "com.example.both", 7, {}).isEmpty());

    QCOMPARE(packageOf(dir.filePath("a?c.aab")), "com.example.question");
    QCOMPARE(packageOf(dir.filePath("a*.aab")), "com.example.star");
    QCOMPARE(packageOf(dir.filePath("[ab]c.aab")), "com.example.bracket");
    QCOMPARE(packageOf(dir.filePath("abc.aab")), "com.example.other");
    QCOMPARE(packageOf(dir.filePath("x\\y.aab")), "com.example.backslash");
    QCOMPARE(packageOf(dir.filePath("x\\y?.aab")), "com.example.both");
}

void TestAABInspector::urlReturnedUnchanged() {
    const QString path = m_dir.filePath(QStringLiteral("url test/b #1%20.aab"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(!AabBuilder::writeBundle(path, "com.example.url", 1, {}).isEmpty());

    const QUrl url = QUrl::fromLocalFile(path);
    const AABInfo info = AABInspector::inspect(url);
    QCOMPARE(info, (AABInfo{"com.example.url", 1, std::nullopt, url}));
    QCOMPARE(info.fileURL.toString(), url.toString());
}

void TestAABInspector::toolFailures_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("description");

    QTest::newRow("status without message")
        << QByteArray("exit 11") << "Décompression impossible (code 11)";
    QTest::newRow("message trimmed")
        << QByteArray("printf ' \\n\\t caution: not found  \\n\\r\\n' >&2; exit 1")
        << "Décompression impossible (caution: not found)";
    // On one line, for a row and a terminal line: the breaks and their indents are one space.
    QTest::newRow("message of several lines")
        << QByteArray("printf '[x.aab]\\n  first  part\\n  second\\n' >&2; exit 3")
        << "Décompression impossible ([x.aab] first  part second)";
    // unzip's status for an archive without its directory: a file cut short, or no zip.
    QTest::newRow("no zip directory")
        << QByteArray("printf '[x.aab]\\n  End-of-central-directory signature not found.\\n' >&2; exit 9")
        << "Décompression impossible (ce fichier n'est pas une archive zip complète, copie-le ou "
           "télécharge-le à nouveau ; unzip : [x.aab] End-of-central-directory signature not "
           "found.)";
    QTest::newRow("only white space")
        << QByteArray("printf ' \\n\\n' >&2; exit 2") << "Décompression impossible (code 2)";
    // A tool killed by a signal reports the signal number, as a shell would.
    QTest::newRow("killed by a signal")
        << QByteArray("kill -KILL $$") << "Décompression impossible (code 9)";
    QTest::newRow("message not UTF-8") << QByteArray("printf 'bad \\303\\050 text' >&2; exit 4")
                                       << "Décompression impossible (code 4)";
    QTest::newRow("output then failure")
        << QByteArray("printf 'partial'; printf 'broken' >&2; exit 50")
        << "Décompression impossible (broken)";
    QTest::newRow("UTF-8 message kept") << QByteArray("printf 'fichier « \\303\\251 »' >&2; exit 1")
                                        << "Décompression impossible (fichier « é »)";
}

void TestAABInspector::toolFailures() {
    QFETCH(QByteArray, script);
    QFETCH(QString, description);

    QTemporaryDir dir;
    const QString tool = writeScript(dir, QStringLiteral("tool"), script);
    QVERIFY(!tool.isEmpty());
    try {
        const QByteArray output = MemberExtractor::extract(tool, "archive.aab", "member");
        QFAIL(qPrintable(QStringLiteral("no error, output %1").arg(output.size())));
    } catch (const AABInspectorError &error) {
        QCOMPARE(error.kind(), AABInspectorError::Kind::unzipFailed);
        QCOMPARE(error.description(), description);
    }
}

void TestAABInspector::toolThatCannotStart() {
    QTemporaryDir dir;
    const QString notExecutable = writeScript(dir, QStringLiteral("tool"), "exit 0");
    QVERIFY(QFile::setPermissions(notExecutable, QFileDevice::ReadOwner));

    for (const QString &program : {dir.filePath("missing"), notExecutable}) {
        try {
            (void)MemberExtractor::extract(program, "archive.aab", "member");
            QFAIL("no error");
        } catch (const AABInspectorError &error) {
            QCOMPARE(error.kind(), AABInspectorError::Kind::unzipFailed);
            // The detail is the process start error's own text, not an exit status.
            const QString detail = detailOf(error.description());
            QVERIFY2(!detail.isEmpty(), qPrintable(error.description()));
            QVERIFY2(!detail.startsWith(QStringLiteral("code ")), qPrintable(detail));
        }
    }
}

void TestAABInspector::argumentsPassedWithoutShell() {
    QTemporaryDir dir;
    // Each argument on a line of its own, between markers.
    const QString tool = writeScript(dir, QStringLiteral("tool"),
                                     "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done");
    const QString archive = QStringLiteral("/tmp/it's a \"$HOME\" `id` $(id); echo.aab");
    const QByteArray output = MemberExtractor::extract(tool, archive, "base/manifest/x.xml");
    QCOMPARE(QString::fromUtf8(output), "<-p>\n<" + archive + ">\n<base/manifest/x.xml>\n");
}

void TestAABInspector::bothPipesDrainedTogether() {
    QTemporaryDir dir;
    // Far more than a pipe holds on each channel, standard error first: a reader that waits for
    // one channel to end before reading the other never sees the tool exit.
    const QString tool = writeScript(
        dir, QStringLiteral("tool"),
        "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 2000000 /dev/zero | tr '\\0' o; "
        "head -c 500000 /dev/zero | tr '\\0' e >&2");
    const QByteArray output = MemberExtractor::extract(tool, "a", "b");
    QCOMPARE(output.size(), 2000000);
    QCOMPARE(output.count('o'), 2000000);
}

// The tool reads /dev/null, not our standard input, and has no terminal to prompt on: it runs in
// a session of its own.
void TestAABInspector::toolStartsDetached() {
    QTemporaryDir dir;
    const QString tool =
        writeScript(dir, QStringLiteral("tool"),
                    "read -r _pid _comm _state _ppid _pgrp session _rest < /proc/$$/stat\n"
                    "[ \"$session\" = \"$$\" ] && echo own-session\n"
                    "readlink /proc/$$/fd/0\n"
                    "cat");
    const QByteArray output = MemberExtractor::extract(tool, "a", "b");
    QCOMPARE(output, QByteArray("own-session\n/dev/null\n"));
}

// A tool that writes without end is stopped once the output passes the limit.
void TestAABInspector::toolOutputBounded() {
    QTemporaryDir dir;
    const QString tool = writeScript(dir, QStringLiteral("tool"), "exec yes");
    MemberExtractor::Limits limits;
    limits.maxOutput = 1024 * 1024;
    QElapsedTimer clock;
    clock.start();
    try {
        (void)MemberExtractor::extract(tool, "a", "b", limits);
        QFAIL("no error");
    } catch (const AABInspectorError &error) {
        QCOMPARE(error.kind(), AABInspectorError::Kind::manifestTooLarge);
        QCOMPARE(error.description(), QStringLiteral("Manifeste trop volumineux (plus de 1 Mio) : "
                                                     "ce fichier n'est pas un AAB valide"));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestAABInspector::toolTimeBounded() {
    QTemporaryDir dir;
    const QString tool = writeScript(dir, QStringLiteral("tool"), "exec sleep 60");
    MemberExtractor::Limits limits;
    limits.timeout = std::chrono::milliseconds(300);
    QElapsedTimer clock;
    clock.start();
    try {
        (void)MemberExtractor::extract(tool, "a", "b", limits);
        QFAIL("no error");
    } catch (const AABInspectorError &error) {
        QCOMPARE(error.kind(), AABInspectorError::Kind::unzipFailed);
        QCOMPARE(error.description(), QStringLiteral("Décompression impossible (délai de 0.3 s "
                                                     "dépassé)"));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// What is not a bundle file is refused with a clear text, and nothing waits on it.
void TestAABInspector::hostileFiles_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<AABInspectorError::Kind>("kind");
    QTest::addColumn<QString>("description");
    using Kind = AABInspectorError::Kind;
    const QString notRegular =
        QStringLiteral("Pas un fichier ordinaire (%1) : choisis le fichier .aab lui-même");
    QTest::newRow("named pipe") << "fifo" << Kind::notRegularFile << notRegular.arg("tube nommé");
    QTest::newRow("link to a named pipe")
        << "fifo link" << Kind::notRegularFile << notRegular.arg("tube nommé");
    QTest::newRow("link to /dev/zero")
        << "zero link" << Kind::notRegularFile << notRegular.arg("périphérique");
    QTest::newRow("folder") << "folder" << Kind::notRegularFile << notRegular.arg("dossier");
    QTest::newRow("socket") << "socket" << Kind::notRegularFile << notRegular.arg("socket");
    QTest::newRow("dangling link")
        << "dangling" << Kind::unzipFailed << "Décompression impossible (fichier introuvable)";
    QTest::newRow("manifest of 16 MiB and one byte")
        << "oversized" << Kind::manifestTooLarge
        << "Manifeste trop volumineux (plus de 16 Mio) : ce fichier n'est pas un AAB valide";
}

void TestAABInspector::hostileFiles() {
    QFETCH(QString, shape);
    QFETCH(AABInspectorError::Kind, kind);
    QFETCH(QString, description);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.aab"));
    const QByteArray bytes = QFile::encodeName(path);
    if (shape == "fifo") {
        QCOMPARE(::mkfifo(bytes.constData(), 0600), 0);
    } else if (shape == "fifo link") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath("pipe"), path));
    } else if (shape == "zero link") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (shape == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (shape == "socket") {
        QVERIFY(bindSocket(path));
    } else if (shape == "dangling") {
        QVERIFY(QFile::link(dir.filePath("gone"), path));
    } else {
        QByteArray manifest = AabBuilder::manifestFor("com.example.big", 1, {});
        manifest += QByteArray(16 * 1024 * 1024 + 1 - manifest.size(), '\0');
        QVERIFY(!AabBuilder::writeBundleWith(path, manifest).isEmpty());
        QVERIFY(QFileInfo(path).size() < 1024 * 1024); // compressed: a small file
    }

    const Outcome outcome = inspectWithin(path, std::chrono::seconds(30));
    QVERIFY(!outcome.info);
    QCOMPARE(outcome.errorKind, kind);
    QCOMPARE(outcome.errorDescription, description);
}

// The file system takes any bytes but '/' and NUL in a name; a dropped file's URL carries them
// percent-encoded, and the inspection opens exactly that file.
void TestAABInspector::nameNotUtf8() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.aab"));
    QVERIFY(
        !AabBuilder::writeBundle(plain, "com.example.bytes", 8, QStringLiteral("8.0")).isEmpty());
    const QByteArray name = "\xff\xfe-\xe9t\xe9 [1]?.aab"; // Latin-1, not UTF-8
    const QByteArray target = QFile::encodeName(dir.path()) + '/' + name;
    QCOMPARE(::rename(QFile::encodeName(plain).constData(), target.constData()), 0);

    const QUrl url = QUrl::fromEncoded(QUrl::fromLocalFile(dir.path()).toEncoded() + '/' +
                                       name.toPercentEncoding());
    QVERIFY(url.isValid());
    QCOMPARE(AABInspector::localPath(url), target);
    const Outcome outcome = inspectUrl(url);
    QVERIFY2(outcome.info, qPrintable(outcome.errorDescription));
    QCOMPARE(*outcome.info, (AABInfo{"com.example.bytes", 8, QStringLiteral("8.0"), url}));
    // QTemporaryDir cannot name it to remove it.
    QCOMPARE(::unlink(target.constData()), 0);
}

// A root element followed by zero bytes, each pair of which reads as one empty field: reading
// steps over them without keeping anything, so megabytes of them take no memory and little time.
void TestAABInspector::zeroFieldBombs_data() {
    QTest::addColumn<QByteArray>("manifest");
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QByteArray manifest = AabBuilder::manifestFor("com.example.bomb", 7, {});
    QTest::newRow("after the root element") << manifest + zeros;
    QTest::newRow("inside the root element, after its attributes") << AabBuilder::elementNode(
        AabBuilder::element(QStringLiteral("manifest"),
                            {Attribute::withText("package", "com.example.bomb"),
                             Attribute::withText("versionCode", "7")}) +
        zeros);
    QTest::newRow("inside an attribute") << AabBuilder::elementNode(
        AabBuilder::element(QStringLiteral("manifest"),
                            {Attribute::withText("package", "com.example.bomb"),
                             Attribute::withText("versionCode", "7")}) +
        AabBuilder::lengthDelimitedField(4, zeros));
}

void TestAABInspector::zeroFieldBombs() {
    QFETCH(QByteArray, manifest);
    // The memory bound itself is checked on the command-line program, under a data limit.
    const AABInfo info = AABInspector::infoFromManifest(manifest, QUrl());
    QCOMPARE(info.applicationId, QStringLiteral("com.example.bomb"));
    QCOMPARE(info.versionCode, std::optional<qint64>(7));
}

void TestAABInspector::realBundles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("versionCode");
    QTest::addColumn<QString>("versionName");

    const QString folder = qEnvironmentVariable("VANTROVE_FIXTURES");
    if (folder.isEmpty() || !QFileInfo::exists(folder + "/expected.tsv"))
        QSKIP("no folder of real bundles here");

    const QList<QStringList> rows = readExpectedTable(folder + "/expected.tsv");
    QVERIFY(!rows.isEmpty());
    QSet<QString> listed;
    for (const QStringList &row : rows) {
        QVERIFY2(row.size() >= 8, qPrintable(row.join(u'|')));
        listed.insert(row[0]);
        QTest::newRow(qPrintable(row[0]))
            << QDir(folder).filePath(row[0]) << row[5] << row[6] << row[7];
    }
    // Every bundle of the folder is checked, not only those the table happens to name.
    const QStringList files = QDir(folder).entryList({"*.aab"}, QDir::Files);
    for (const QString &file : files)
        QVERIFY2(listed.contains(file), qPrintable(file + " is not in expected.tsv"));
}

void TestAABInspector::realBundles() {
    QFETCH(QString, path);
    QFETCH(QString, package);
    QFETCH(QString, versionCode);
    QFETCH(QString, versionName);

    const Outcome outcome = inspectFile(path);
    if (package.isEmpty()) {
        QVERIFY(!outcome.info);
        QCOMPARE(outcome.errorKind, AABInspectorError::Kind::unzipFailed);
        QVERIFY(!detailOf(outcome.errorDescription).isEmpty());
        return;
    }
    QVERIFY2(outcome.info, qPrintable(outcome.errorDescription));
    QCOMPARE(outcome.info->applicationId, package);
    QCOMPARE(outcome.info->versionCode, std::optional<qint64>(versionCode.toLongLong()));
    QCOMPARE(outcome.info->versionName, std::optional<QString>(versionName));
}

QTEST_GUILESS_MAIN(TestAABInspector)
#include "tst_aabinspector.moc"
