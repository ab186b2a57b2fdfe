#include "aabbuilder.h"
#include "aabinspector.h"
#include "bundledetails.h"
#include "jarmanifest.h"
#include "jarsigning.h"
#include "memberstream.h"
#include "testsigner.h"

#include <QCryptographicHash>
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

// The members of the bundles the signature tests sign: one name longer than a manifest line,
// which the manifest then wraps.
const QString dexMember = QStringLiteral("base/dex/classes.dex");
const QString longAsset = QStringLiteral(
    "base/assets/levels/a-level-whose-name-is-longer-than-one-line-of-a-jar-manifest.bin");

QList<std::pair<QString, QByteArray>> contentMembers(const QByteArray &dex) {
    return {{dexMember, dex},
            {"base/lib/arm64-v8a/libnative.so", QByteArray("\x7f" "ELF", 4) + QByteArray(600, 'n')},
            {longAsset, QByteArray(70000, 'a')}};
}

QByteArray falseDigest() {
    return QByteArray(32, '\x5a').toBase64();
}

// A line of a manifest or signature file with its value replaced (a line that does not wrap).
QByteArray withLine(QByteArray text, const QByteArray &start, const QByteArray &line) {
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = text.indexOf("\r\n", at);
    return text.replace(at, end - at, line);
}

// An archive whose two members' names are one: `twin` is written as `name` in the zip file's
// headers (both of the same length).
bool makeNamesEqual(const QString &archive, const QByteArray &twin, const QByteArray &name) {
    QFile file(archive);
    if (twin.size() != name.size() || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.count(twin) != 2)
        return false;
    bytes.replace(twin, name);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Records what a pass shows of each member.
class Recorder : public MemberVisitor {
public:
    QList<std::pair<QString, QByteArray>> seen;
    bool open = false;
    void begin(const ZipMember &member) override {
        QVERIFY(!open);
        open = true;
        seen.append({member.name, {}});
    }
    void bytes(QByteArrayView piece) override {
        QVERIFY(open);
        seen.last().second += piece.toByteArray();
    }
    void end(const ZipMember &member) override {
        QVERIFY(open);
        QCOMPARE(member.name, seen.last().first);
        open = false;
    }
};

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
    void signaturesAsJarsignerChecksThem_data();
    void signaturesAsJarsignerChecksThem();
    void realBundlesChangedAfterSigning_data();
    void realBundlesChangedAfterSigning();
    void jarManifestSections_data();
    void jarManifestSections();
    void digestAlgorithmNames();
    void duplicateNamesRefused();
    void passShowsEveryMemberOnce();
    void unreadableBlock();
    void testSignaturesAreJarsigners();
    void notRegularFileRefused();
    void realBundles_data();
    void realBundles();

private:
    // A bundle of contentMembers() signed by jarsigner under `name`.aab, with these keys and
    // options (one signature per key).
    [[nodiscard]] QString signedBundle(const QString &name, const QByteArray &dex,
                                       const QList<std::pair<QString, QStringList>> &signers);

    QTemporaryDir m_dir;
    QString m_releaseKey;
    QString m_secondKey;
    QHash<QString, QString> m_sources; // the signed bundles the table's rows start from
};

void TestBundleDetails::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_releaseKey = m_dir.filePath("release.jks");
    QVERIFY(JarSigning::makeKey(m_releaseKey, "CN=Exemple Été, OU=Apps, O=Exemple, C=FR"));
    m_secondKey = m_dir.filePath("second.jks");
    QVERIFY(JarSigning::makeKey(m_secondKey, "CN=Second, C=FR", "EC"));
    // Made once: jarsigner takes a second or so each time.
    m_sources.insert("signed", signedBundle("signed", "dex", {{m_releaseKey, {}}}));
    m_sources.insert("other", signedBundle("other", "another dex", {{m_releaseKey, {}}}));
    m_sources.insert("two signers",
                     signedBundle("two", "dex", {{m_releaseKey, {"-sigfile", "ONE"}},
                                                 {m_secondKey, {"-sigfile", "TWO"}}}));
    m_sources.insert("SHA-512", signedBundle("sha512", "dex",
                                             {{m_releaseKey, {"-digestalg", "SHA-512", "-sigalg",
                                                              "SHA512withRSA"}}}));
    m_sources.insert("SHA-1", signedBundle("sha1", "dex", {{m_releaseKey, {"-digestalg", "SHA-1"}}}));
    for (const QString &source : std::as_const(m_sources))
        QVERIFY(!source.isEmpty());
}

QString TestBundleDetails::signedBundle(const QString &name, const QByteArray &dex,
                                        const QList<std::pair<QString, QStringList>> &signers) {
    const QString path = AabBuilder::writeBundleWith(m_dir.filePath("source-" + name + ".aab"),
                                                     manifestWith({usesSdk(24, 36)}),
                                                     contentMembers(dex));
    for (const auto &[keystore, options] : signers) {
        if (path.isEmpty() || !JarSigning::sign(path, keystore, options))
            return {};
    }
    return path;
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

void TestBundleDetails::signaturesAsJarsignerChecksThem_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("accepted");      // by jarsigner -verify, checked first
    QTest::addColumn<QString>("reasonNames"); // what the reason of a refusal names
    QTest::addColumn<QStringList>("unsignedEntries");

    const QStringList none;
    QTest::newRow("as signed") << "signed" << "" << true << "" << none;
    QTest::newRow("two signers") << "two signers" << "" << true << "" << none;
    QTest::newRow("SHA-512 digests") << "SHA-512" << "" << true << "" << none;
    QTest::newRow("two signers, the first block unreadable")
        << "two signers" << "garbage ONE.RSA" << true << "" << none;
    QTest::newRow("bytes after a block") << "signed" << "pad KEY0.RSA 100" << true << "" << none;
    QTest::newRow("a member added after signing")
        << "signed" << "add" << true << "" << QStringList{"base/assets/added.bin"};

    QTest::newRow("a member changed") << "signed" << "dex" << false << dexMember << none;
    QTest::newRow("the manifest changed")
        << "signed" << "manifest" << false << "base/manifest/AndroidManifest.xml" << none;
    QTest::newRow("a member with a wrapped name changed")
        << "signed" << "asset" << false << longAsset << none;
    QTest::newRow("SHA-512 digests, a member changed")
        << "SHA-512" << "dex" << false << "SHA-512" << none;
    QTest::newRow("SHA-1 digests, a member changed") << "SHA-1" << "dex" << false << dexMember
                                                     << none;
    QTest::newRow("another bundle's META-INF grafted on")
        << "signed" << "graft" << false << dexMember << none;
    QTest::newRow("MANIFEST.MF edited with the member")
        << "signed" << "dex and MANIFEST.MF" << false << "META-INF/MANIFEST.MF" << none;
    QTest::newRow("a .SF with false digests signed again with the key")
        << "signed" << "false .SF" << false << dexMember << none;
    QTest::newRow("a .SF changed, not signed again")
        << "signed" << "edit KEY0.SF" << false << "META-INF/KEY0.RSA" << none;
    QTest::newRow("two signers, the first .SF changed")
        << "two signers" << "edit ONE.SF" << false << "META-INF/ONE.RSA" << none;
    QTest::newRow("MANIFEST.MF removed")
        << "signed" << "remove MANIFEST.MF" << false << "META-INF/MANIFEST.MF" << none;
    QTest::newRow("a signature block of 16 MB")
        << "signed" << "pad KEY0.RSA 16777216" << false << "16 Mo" << none;
}

// Bundles signed by jarsigner, then changed as a tool (or an attacker) would change them: each
// is first put to `jarsigner -verify`, the oracle, and the details must agree with it.
void TestBundleDetails::signaturesAsJarsignerChecksThem() {
    QFETCH(QString, source);
    QFETCH(QString, change);
    QFETCH(bool, accepted);
    QFETCH(QString, reasonNames);
    QFETCH(QStringList, unsignedEntries);

    const QString path = m_dir.filePath(QStringLiteral("case-%1.aab").arg(QTest::currentDataTag()));
    QFile::remove(path);
    QVERIFY(QFile::copy(m_sources.value(source), path));
    const QString sfName = source == "two signers" ? "META-INF/ONE.SF" : "META-INF/KEY0.SF";
    const QByteArray manifest = AabBuilder::memberOf(path, "META-INF/MANIFEST.MF");
    QVERIFY(!manifest.isEmpty());
    if (change == "dex") {
        QVERIFY(AabBuilder::replaceMember(path, dexMember, "dex changed"));
    } else if (change == "manifest") {
        QVERIFY(AabBuilder::replaceMember(path, AabBuilder::manifestMember,
                                          manifestWith({usesSdk(21, 36)})));
    } else if (change == "asset") {
        QVERIFY(AabBuilder::replaceMember(path, longAsset, QByteArray(70000, 'b')));
    } else if (change == "add") {
        QVERIFY(AabBuilder::replaceMember(path, "base/assets/added.bin", "added"));
    } else if (change == "graft") {
        const QString other = m_sources.value("other");
        for (const QString &member : {"META-INF/MANIFEST.MF", "META-INF/KEY0.SF", "META-INF/KEY0.RSA"})
            QVERIFY(AabBuilder::replaceMember(path, member, AabBuilder::memberOf(other, member)));
    } else if (change == "dex and MANIFEST.MF" || change == "false .SF") {
        const QByteArray dex = "dex changed";
        const QByteArray digest = QCryptographicHash::hash(dex, QCryptographicHash::Sha256).toBase64();
        // The dex's section: its name, then its digest on the next line.
        const qsizetype section = manifest.indexOf("Name: " + dexMember.toUtf8());
        QVERIFY(section >= 0);
        QByteArray edited = manifest;
        const qsizetype line = edited.indexOf("SHA-256-Digest: ", section);
        edited.replace(line, edited.indexOf("\r\n", line) - line, "SHA-256-Digest: " + digest);
        if (change == "dex and MANIFEST.MF") {
            QVERIFY(AabBuilder::replaceMember(path, dexMember, dex));
            QVERIFY(AabBuilder::replaceMember(path, "META-INF/MANIFEST.MF", edited));
        } else {
            // The signature file's digests of the manifest and of the dex's section are false;
            // its block is made again with the key, so that it signs it.
            QByteArray signatureFile = AabBuilder::memberOf(path, sfName);
            signatureFile = withLine(signatureFile, "SHA-256-Digest-Manifest: ",
                                     "SHA-256-Digest-Manifest: " + falseDigest());
            const qsizetype named = signatureFile.indexOf("Name: " + dexMember.toUtf8());
            QVERIFY(named >= 0);
            const qsizetype digestLine = signatureFile.indexOf("SHA-256-Digest: ", named);
            signatureFile.replace(digestLine, signatureFile.indexOf("\r\n", digestLine) - digestLine,
                                  "SHA-256-Digest: " + falseDigest());
            const QByteArray block = TestSigner::blockWithKeystore(signatureFile, m_releaseKey);
            QVERIFY(!block.isEmpty());
            QVERIFY(AabBuilder::replaceMember(path, sfName, signatureFile));
            QVERIFY(AabBuilder::replaceMember(path, "META-INF/KEY0.RSA", block));
        }
    } else if (change.startsWith("edit ")) {
        const QString member = "META-INF/" + change.mid(5);
        QByteArray signatureFile = AabBuilder::memberOf(path, member);
        QVERIFY(signatureFile.startsWith("Signature-Version: 1.0\r\n"));
        signatureFile.insert(24, "X-Changed: yes\r\n");
        QVERIFY(AabBuilder::replaceMember(path, member, signatureFile));
    } else if (change == "remove MANIFEST.MF") {
        QVERIFY(AabBuilder::deleteMembers(path, {"META-INF/MANIFEST.MF"}));
    } else if (change == "garbage ONE.RSA") {
        QVERIFY(AabBuilder::replaceMember(path, "META-INF/ONE.RSA", "not a PKCS#7 block"));
    } else if (change.startsWith("pad ")) {
        const QStringList words = change.split(u' ');
        const QString member = "META-INF/" + words.at(1);
        QByteArray block = AabBuilder::memberOf(path, member);
        QVERIFY(!block.isEmpty());
        const qsizetype size = words.at(2).toLongLong();
        block += QByteArray(size > block.size() + 100 ? size - block.size() : size, '\0');
        QVERIFY(AabBuilder::replaceMember(path, member, block));
    } else {
        QVERIFY(change.isEmpty());
    }

    QCOMPARE(JarSigning::jarsignerVerifies(path), accepted);
    const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QVERIFY(read.signing.isSigned);
    QVERIFY2(read.signing.verified == accepted, qPrintable(read.signing.problem));
    if (accepted) {
        QVERIFY(read.signing.problem.isEmpty());
        QCOMPARE(read.signing.unsignedEntries, unsignedEntries);
        // The signer shown is one that verifies: after an unreadable block, the second one.
        const QStringList signers = JarSigning::keytoolSha256s(path);
        QVERIFY2(signers.contains(read.signing.certSha256), qPrintable(read.signing.certSha256));
        if (change == "garbage ONE.RSA")
            QCOMPARE(read.signing.subject, QStringLiteral("CN=Second, C=FR"));
    } else {
        QVERIFY2(read.signing.problem.contains(reasonNames), qPrintable(read.signing.problem));
        QVERIFY(read.signing.unsignedEntries.isEmpty());
    }
}

void TestBundleDetails::realBundlesChangedAfterSigning_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("member");

    const QString folder = qEnvironmentVariable("VANTROVE_FIXTURES");
    if (folder.isEmpty() || !QFileInfo::exists(folder + "/expected.tsv"))
        QSKIP("no folder of real bundles here");
    QTest::newRow("connect4, its dex") << folder + "/connect4-2026.aab" << dexMember;
    QTest::newRow("schober, its manifest")
        << folder + "/schober-2019.aab" << QString(AabBuilder::manifestMember);
    QTest::newRow("helloandroid, its dex") << folder + "/helloandroid-2019.aab" << dexMember;
}

// Real bundles signed by real toolchains, one member changed after signing (its first bytes
// kept, one byte added): jarsigner refuses them, and so do the details, naming that member.
void TestBundleDetails::realBundlesChangedAfterSigning() {
    QFETCH(QString, file);
    QFETCH(QString, member);

    const QString path = m_dir.filePath(QFileInfo(file).fileName());
    QFile::remove(path);
    QVERIFY(QFile::copy(file, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = AabBuilder::memberOf(path, member);
    QVERIFY(!original.isEmpty());
    QVERIFY(AabBuilder::replaceMember(path, member, original + '\n'));

    QVERIFY(!JarSigning::jarsignerVerifies(path));
    const BundleDetails read = BundleDetailsReader::read(QUrl::fromLocalFile(path));
    QVERIFY(read.signing.isSigned);
    QVERIFY(!read.signing.verified);
    QVERIFY2(read.signing.problem.startsWith(member + " "), qPrintable(read.signing.problem));
}

void TestBundleDetails::jarManifestSections_data() {
    QTest::addColumn<QByteArray>("newline");
    QTest::newRow("CR LF, as jarsigner writes") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

// The sections and the exact bytes their digests are taken over, whatever the line breaks.
void TestBundleDetails::jarManifestSections() {
    QFETCH(QByteArray, newline);
    const QByteArray n = newline;
    const QByteArray main = "Manifest-Version: 1.0" + n + "Created-By: x" + n + n;
    const QByteArray wrapped = "Name: base/a-long" + n + " -name.bin" + n + "SHA-256-Digest: ab" + n +
                               " c=" + n;
    // The last section ends at the last line break, without an empty line.
    const QByteArray last = "name: b" + n + "SHA-1-Digest: def" + n;
    const JarManifest manifest(main + wrapped + n + last);

    QVERIFY(manifest.main());
    QCOMPARE(manifest.withBlankLine(*manifest.main()).toByteArray(), main);
    QCOMPARE(JarManifest::value(*manifest.main(), "created-by"), QByteArray("x"));
    QCOMPARE(manifest.sections().size(), 2);
    const JarManifest::Section *first = manifest.section("base/a-long-name.bin");
    QVERIFY(first);
    QCOMPARE(JarManifest::value(*first, "SHA-256-Digest"), QByteArray("abc="));
    QCOMPARE(manifest.withBlankLine(*first).toByteArray(), wrapped + n);
    QCOMPARE(manifest.withoutBlankLine(*first).toByteArray(), wrapped);
    const JarManifest::Section *second = manifest.section("b");
    QVERIFY(second);
    QCOMPARE(manifest.withBlankLine(*second).toByteArray(), last);

    // A last line without its line break is no part of any section.
    QCOMPARE(JarManifest(main + "Name: c" + n + "SHA-256-Digest: x").sections().size(), 0);
    QVERIFY(!JarManifest("Manifest-Version: 1.0").main());
}

void TestBundleDetails::digestAlgorithmNames() {
    const QList<std::pair<QByteArray, qsizetype>> names{
        {"SHA-256-Digest", 32}, {"sha256-digest", 32}, {"SHA1-Digest", 20}, {"SHA-1-Digest", 20},
        {"SHA-384-Digest", 48}, {"SHA-512-Digest", 64}};
    for (const auto &[name, size] : names) {
        const auto *algorithm = JarDigest::withSuffix(name, "-Digest");
        QVERIFY2(algorithm, name.constData());
        QCOMPARE(JarDigest::of(algorithm, "abc").size(), size);
    }
    for (const QByteArray name : {"MD5-Digest", "SHA-256-Digest-Manifest", "-Digest", "SHA-256"})
        QVERIFY2(!JarDigest::withSuffix(name, "-Digest"), name.constData());
}

void TestBundleDetails::duplicateNamesRefused() {
    const QString path = AabBuilder::writeSignedBundleWith(
        m_dir.filePath("twins.aab"), manifestWith({}), {{"META-INF/UPLOAD.SX", "twin"}},
        TestSigner::Key::release);
    QVERIFY(!path.isEmpty());
    QVERIFY(makeNamesEqual(path, "META-INF/UPLOAD.SX", "META-INF/UPLOAD.SF"));
    try {
        (void)BundleDetailsReader::read(QUrl::fromLocalFile(path));
        QFAIL("an archive with two members of one name was read");
    } catch (const AABInspectorError &error) {
        QCOMPARE(error.kind(), AABInspectorError::Kind::duplicateMember);
        QVERIFY2(error.description().contains("« META-INF/UPLOAD.SF »"),
                 qPrintable(error.description()));
    }
}

// The pass over every member cuts unzip's one output at the right places: empty members, a
// folder and a member of several pipe-fuls each come whole, in the archive's order.
void TestBundleDetails::passShowsEveryMemberOnce() {
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 4096) & 0xFF);
    const QList<std::pair<QString, QByteArray>> members{
        {"empty", {}}, {"big.bin", big}, {"dir/", {}}, {"dir/small", "s"}, {"last-empty", {}}};
    const QString path = m_dir.filePath("pass.zip");
    // The real zip tool, members in this order (a folder's entry too).
    QTemporaryDir work;
    for (const auto &[name, content] : members) {
        if (name.endsWith('/')) {
            QVERIFY(QDir(work.path()).mkpath(name));
            continue;
        }
        QFile file(work.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess zip;
    zip.setWorkingDirectory(work.path());
    zip.start("/usr/bin/zip", {"-q", "-D0", path, "empty", "big.bin", "dir/", "dir/small",
                               "last-empty"});
    QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);
    QList<ZipMember> listed;
    for (const auto &[name, content] : members)
        listed.append({name, content.size()});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Recorder recorder;
    MemberStream::visitAll(file.handle(), path, path, listed, {&recorder});
    QVERIFY(!recorder.open);
    QCOMPARE(recorder.seen, members);

    // A listing that claims more than the archive holds is an error, not a short member.
    listed.last().size = 5;
    Recorder second;
    QVERIFY_THROWS_EXCEPTION(AABInspectorError,
                             MemberStream::visitAll(file.handle(), path, path, listed, {&second}));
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
    // jarsigner finds no unsigned entries in them either.
    QCOMPARE(read.signing.unsignedEntries, QStringList());
    QCOMPARE(read.signing.certSha256, expected.at(0));
    QCOMPARE(read.signing.certSha1, expected.at(1));
    if (path.endsWith("simplecounter-2020.aab"))
        QCOMPARE(read.abis, QStringList({"arm64-v8a", "armeabi-v7a", "x86", "x86_64"}));
    if (path.endsWith("dynfeature-2021.aab"))
        QCOMPARE(read.modules, QStringList({"base", "dynamicfeature_ondemand"}));
}

QTEST_GUILESS_MAIN(TestBundleDetails)
#include "tst_bundledetails.moc"
