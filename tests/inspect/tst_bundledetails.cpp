#include "aabbuilder.h"
#include "aabinspector.h"
#include "bundledetails.h"
#include "jarsigning.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using AabBuilder::Attribute;

Q_DECLARE_METATYPE(ManifestDetails)
Q_DECLARE_METATYPE(ArchiveLayout)

namespace {

Attribute android(Attribute attribute, quint32 resourceId) {
    attribute.resourceId = resourceId;
    return attribute.inAndroidNamespace();
}

// An attribute whose name the resource shrinker removed: only its id and value are left.
Attribute stripped(quint32 resourceId, std::optional<quint64> decimal,
                   std::optional<bool> boolean = std::nullopt) {
    Attribute attribute;
    attribute.resourceId = resourceId;
    attribute.compiledDecimal = decimal;
    attribute.compiledBoolean = boolean;
    return attribute;
}

QByteArray child(const QString &name, const QList<Attribute> &attributes) {
    return AabBuilder::elementNode(AabBuilder::element(name, attributes));
}

QByteArray manifestWith(const QList<QByteArray> &children) {
    const QList<Attribute> root{Attribute::withText("package", "com.example.details"),
                                Attribute::withText("versionCode", "5")};
    return AabBuilder::manifest(root, children);
}

QByteArray permission(const QString &name, const QString &element = "uses-permission") {
    return child(element, {android(Attribute::withText("name", name), 0x01010003)});
}

QByteArray usesSdk(qint64 min, qint64 target) {
    Attribute minimum = Attribute::withText("minSdkVersion", QString::number(min));
    minimum.compiledDecimal = quint64(min);
    Attribute targeted = Attribute::withText("targetSdkVersion", QString::number(target));
    targeted.compiledDecimal = quint64(target);
    return child("uses-sdk", {android(minimum, 0x0101020c), android(targeted, 0x01010270)});
}

ManifestDetails details(std::optional<qint64> min, std::optional<qint64> target, bool debuggable,
                        const QStringList &permissions = {}) {
    ManifestDetails expected;
    expected.minSdk = min;
    expected.targetSdk = target;
    expected.debuggable = debuggable;
    expected.permissions = permissions;
    return expected;
}

ArchiveLayout layout(const QStringList &modules, const QStringList &abis,
                     const QString &jarManifest = {},
                     const QList<ArchiveLayout::Signer> &signers = {}) {
    ArchiveLayout expected;
    expected.modules = modules;
    expected.abis = abis;
    expected.jarManifest = jarManifest;
    expected.signers = signers;
    return expected;
}

QList<QStringList> readExpectedTable(const QString &path) {
    QList<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    file.readLine();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (!line.isEmpty())
            rows.append(line.split(u'\t'));
    }
    return rows;
}

// Replaces one member of a zip archive with other bytes, with the real zip tool.
bool replaceMember(const QString &archive, const QString &member, const QByteArray &content) {
    QTemporaryDir dir;
    const QString path = dir.filePath(member);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start("/usr/bin/zip", {"-q", archive, member});
    return zip.waitForFinished(60000) && zip.exitCode() == 0;
}

QByteArray memberOf(const QString &archive, const QString &member) {
    QProcess unzip;
    unzip.start("/usr/bin/unzip", {"-p", archive, member});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

} // namespace

class TestBundleDetails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void manifestDetails_data();
    void manifestDetails();
    void layoutOfListing_data();
    void layoutOfListing();
    void signedBundles_data();
    void signedBundles();
    void signatureOverAnotherFileDoesNotVerify();
    void unreadableBlock();
    void testSignaturesAreJarsigners();
    void notRegularFileRefused();
    void realBundles_data();
    void realBundles();

private:
    QTemporaryDir m_dir;
    QString m_releaseKey;
};

void TestBundleDetails::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_releaseKey = m_dir.filePath("release.jks");
    QVERIFY(JarSigning::makeKey(m_releaseKey, "CN=Exemple Été, OU=Apps, O=Exemple, C=FR"));
}

void TestBundleDetails::manifestDetails_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<ManifestDetails>("expected");

    QTest::newRow("nothing declared") << manifestWith({}) << details({}, {}, false);
    QTest::newRow("uses-sdk and permissions by name")
        << manifestWith({usesSdk(21, 34), permission("android.permission.INTERNET"),
                         permission("android.permission.CAMERA", "uses-permission-sdk-23"),
                         permission("android.permission.INTERNET"),
                         child("application", {})})
        << details(21, 34, false, {"android.permission.INTERNET", "android.permission.CAMERA"});
    QTest::newRow("names stripped, ids left")
        << manifestWith({child("uses-sdk", {stripped(0x0101020c, 24), stripped(0x01010270, 35)}),
                         child("application", {stripped(0x0101000f, {}, true)})})
        << details(24, 35, true);
    QTest::newRow("debuggable as text")
        << manifestWith({child("application",
                               {android(Attribute::withText("debuggable", "true"), 0x0101000f)})})
        << details({}, {}, true);
    QTest::newRow("debuggable false")
        << manifestWith({child("application", {stripped(0x0101000f, {}, false)})})
        << details({}, {}, false);
    QTest::newRow("no target: the minimum is the target")
        << manifestWith({child("uses-sdk", {Attribute::withDecimal("minSdkVersion", 26)})})
        << details(26, 26, false);
    QTest::newRow("a code name is no level")
        << manifestWith({child("uses-sdk", {Attribute::withText("minSdkVersion", "21"),
                                            Attribute::withText("targetSdkVersion", "Baklava")})})
        << details(21, {}, false);
    // Only the root's own children count: a permission inside another element is not one.
    QTest::newRow("nested elements are not the manifest's")
        << manifestWith({AabBuilder::elementNode(AabBuilder::element(
               "application", {}, {permission("android.permission.READ_CONTACTS")}))})
        << details({}, {}, false);
}

void TestBundleDetails::manifestDetails() {
    QFETCH(QByteArray, manifest);
    QFETCH(ManifestDetails, expected);
    QCOMPARE(BundleDetailsReader::manifestDetails(manifest), expected);
}

void TestBundleDetails::layoutOfListing_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<ArchiveLayout>("expected");

    QTest::newRow("one module, unsigned")
        << QByteArray("BundleConfig.pb\nbase/manifest/AndroidManifest.xml\nbase/dex/classes.dex\n")
        << layout({"base"}, {});
    QTest::newRow("features, abis, signature")
        << QByteArray("META-INF/MANIFEST.MF\nMETA-INF/KEY0.SF\nMETA-INF/KEY0.RSA\n"
                      "zfeature/manifest/AndroidManifest.xml\nbase/manifest/AndroidManifest.xml\n"
                      "base/lib/x86_64/libx.so\nbase/lib/arm64-v8a/libx.so\n"
                      "zfeature/lib/arm64-v8a/liby.so\nbase/root/META-INF/x.version")
        << layout({"base", "zfeature"}, {"arm64-v8a", "x86_64"}, "META-INF/MANIFEST.MF",
                  {{"META-INF/KEY0.SF", "META-INF/KEY0.RSA"}});
    QTest::newRow("lower-case EC pair, a stray block skipped")
        << QByteArray("META-INF/A.DSA\nMETA-INF/upload.sf\nMETA-INF/upload.ec\n")
        << layout({}, {}, {}, {{"META-INF/upload.sf", "META-INF/upload.ec"}});
    QTest::newRow("two signers, by the blocks' names; the case of a pair may differ")
        << QByteArray("META-INF/manifest.mf\nMETA-INF/ZED.SF\nMETA-INF/ZED.EC\n"
                      "META-INF/Alpha.sf\nMETA-INF/ALPHA.RSA\n")
        << layout({}, {}, "META-INF/manifest.mf",
                  {{"META-INF/Alpha.sf", "META-INF/ALPHA.RSA"}, {"META-INF/ZED.SF", "META-INF/ZED.EC"}});
    QTest::newRow("two manifests differing in case are no manifest")
        << QByteArray("META-INF/MANIFEST.MF\nMETA-INF/Manifest.MF\n") << layout({}, {});
    QTest::newRow("a block without its signature file is no signature")
        << QByteArray("META-INF/CERT.RSA\nMETA-INF/MANIFEST.MF\n")
        << layout({}, {}, "META-INF/MANIFEST.MF");
    // Such a name would reach unzip as a pattern: it is not taken.
    QTest::newRow("pattern characters")
        << QByteArray("META-INF/K*.SF\nMETA-INF/K*.RSA\n") << layout({}, {});
    QTest::newRow("signature files below META-INF's top are not the bundle's")
        << QByteArray("base/root/META-INF/K.SF\nbase/root/META-INF/K.RSA\n") << layout({}, {});
}

void TestBundleDetails::layoutOfListing() {
    QFETCH(QByteArray, listing);
    QFETCH(ArchiveLayout, expected);
    QCOMPARE(BundleDetailsReader::layoutOf(listing), expected);
}

void TestBundleDetails::signedBundles_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<bool>("debug");

    QTest::newRow("release RSA") << QString() << "RSA"
                                 << "CN=Exemple Été, OU=Apps, O=Exemple, C=FR" << false;
    QTest::newRow("debug") << QString(JarSigning::debugSubject) << "RSA"
                           << "CN=Android Debug, O=Android, C=US" << true;
    QTest::newRow("release EC") << "CN=Upload EC, C=DE" << "EC" << "CN=Upload EC, C=DE" << false;
}

void TestBundleDetails::signedBundles() {
    QFETCH(QString, subject);
    QFETCH(QString, algorithm);
    QFETCH(QString, shownSubject);
    QFETCH(bool, debug);

    QString keystore = m_releaseKey;
    if (!subject.isEmpty()) {
        keystore = m_dir.filePath(QString(QTest::currentDataTag()) + ".jks");
        QVERIFY(JarSigning::makeKey(keystore, subject, algorithm));
    }
    const QByteArray manifest = manifestWith({usesSdk(23, 35)});
    const QList<std::pair<QString, QByteArray>> members{
        {"base/lib/armeabi-v7a/libz.so", "elf"}, {"base/dex/classes.dex", "dex"}};
    const QString path = AabBuilder::writeBundleWith(
        m_dir.filePath(QString(QTest::currentDataTag()) + ".aab"), manifest, members);
    QVERIFY(!path.isEmpty());
    const BundleDetails unsignedDetails = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QVERIFY(!unsignedDetails.signing.isSigned);
    QVERIFY(!unsignedDetails.signing.verified);

    QVERIFY(JarSigning::sign(path, keystore));
    const QStringList expected = JarSigning::keytoolFingerprints(path);
    QCOMPARE(expected.size(), 2);

    const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QCOMPARE(read.info.applicationId, QStringLiteral("com.example.details"));
    QCOMPARE(read.manifest.targetSdk, 35);
    QCOMPARE(read.modules, QStringList{"base"});
    QCOMPARE(read.abis, QStringList{"armeabi-v7a"});
    QCOMPARE(read.size, QFileInfo(path).size());
    QVERIFY(read.signing.isSigned);
    QVERIFY2(read.signing.verified, qPrintable(read.signing.problem));
    QCOMPARE(read.signing.certSha256, expected.at(0));
    QCOMPARE(read.signing.certSha1, expected.at(1));
    QCOMPARE(read.signing.subject, shownSubject);
    QCOMPARE(read.signing.debugCertificate, debug);
    // keytool -validity 10000: some 27 years from today.
    QVERIFY(read.signing.notAfter > QDateTime::currentDateTimeUtc().addYears(27));
    QVERIFY(read.signing.notAfter < QDateTime::currentDateTimeUtc().addYears(28));
}

void TestBundleDetails::signatureOverAnotherFileDoesNotVerify() {
    const QString path =
        AabBuilder::writeBundleWith(m_dir.filePath("tampered.aab"), manifestWith({}), {});
    QVERIFY(!path.isEmpty());
    QVERIFY(JarSigning::sign(path, m_releaseKey));
    const QString signer = JarSigning::keytoolFingerprints(path).value(0);
    QVERIFY(!signer.isEmpty());
    // The signature file changed after signing (as when a member's digest is edited in it).
    QByteArray signatureFile = memberOf(path, "META-INF/KEY0.SF");
    QVERIFY(signatureFile.contains("SHA-256-Digest"));
    signatureFile.append("Name: added\r\n\r\n");
    QVERIFY(replaceMember(path, "META-INF/KEY0.SF", signatureFile));

    const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QVERIFY(read.signing.isSigned);
    QVERIFY(!read.signing.verified);
    // The certificate is still read: it says whose the broken signature claims to be.
    QCOMPARE(read.signing.certSha256, signer);
    QVERIFY(!read.signing.problem.isEmpty());
    // keytool refuses it as well.
    QVERIFY(JarSigning::keytoolFingerprints(path).isEmpty());
}

// The tests' in-process signer makes what jarsigner itself accepts, so that the other tests'
// bundles are signed as real ones are.
void TestBundleDetails::testSignaturesAreJarsigners() {
    for (const TestSigner::Key key : {TestSigner::Key::release, TestSigner::Key::debug}) {
        const QString path = AabBuilder::writeSignedBundleWith(
            m_dir.filePath(QStringLiteral("test-signed-%1.aab").arg(int(key))),
            manifestWith({usesSdk(24, 36)}), {{"base/dex/classes.dex", "dex"}}, key);
        QVERIFY(!path.isEmpty());
        QVERIFY(JarSigning::jarsignerVerifies(path));
        const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
        QVERIFY(read.signing.verified);
        QCOMPARE(read.signing.certSha256, JarSigning::keytoolFingerprints(path).value(0));
        QCOMPARE(read.signing.debugCertificate, key == TestSigner::Key::debug);
    }
}

void TestBundleDetails::unreadableBlock() {
    const BundleSigning signing = JarSignature::signingOf("not DER at all", "Signature");
    QVERIFY(signing.isSigned);
    QVERIFY(!signing.verified);
    QVERIFY(signing.certSha256.isEmpty());
    QVERIFY(!signing.problem.isEmpty());
}

void TestBundleDetails::notRegularFileRefused() {
    try {
        (void)BundleDetailsReader::read(QUrl::fromLocalFile(m_dir.path()));
        QFAIL("a folder was read");
    } catch (const AABInspectorError &error) {
        QCOMPARE(error.kind(), AABInspectorError::Kind::notRegularFile);
    }
}

void TestBundleDetails::realBundles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("package");

    const QString folder = qEnvironmentVariable("VANTROVE_FIXTURES");
    if (folder.isEmpty() || !QFileInfo::exists(folder + "/expected.tsv"))
        QSKIP("no folder of real bundles here");
    for (const QStringList &row : readExpectedTable(folder + "/expected.tsv")) {
        if (row.size() >= 8 && !row[5].isEmpty())
            QTest::newRow(qPrintable(row[0])) << QDir(folder).filePath(row[0]) << row[5];
    }
}

// Real bundles, signed by real toolchains (or not): the fingerprints are keytool's.
void TestBundleDetails::realBundles() {
    QFETCH(QString, path);
    QFETCH(QString, package);

    const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QCOMPARE(read.info.applicationId, package);
    QVERIFY(read.modules.contains("base"));
    QVERIFY(read.manifest.targetSdk.has_value());
    const QStringList expected = JarSigning::keytoolFingerprints(path);
    if (expected.isEmpty()) {
        QVERIFY(!read.signing.isSigned);
        return;
    }
    QVERIFY2(read.signing.verified, qPrintable(read.signing.problem));
    QCOMPARE(read.signing.certSha256, expected.at(0));
    QCOMPARE(read.signing.certSha1, expected.at(1));
    if (path.endsWith("simplecounter-2020.aab"))
        QCOMPARE(read.abis, QStringList({"arm64-v8a", "armeabi-v7a", "x86", "x86_64"}));
    if (path.endsWith("dynfeature-2021.aab"))
        QCOMPARE(read.modules, QStringList({"base", "dynamicfeature_ondemand"}));
}

QTEST_GUILESS_MAIN(TestBundleDetails)
#include "tst_bundledetails.moc"
