// What the details read of a bundle beyond its signature: the native libraries' ELF headers
// (against binutils' readelf, on libraries made here, linked by ld, and on a real bundle's), the
// components of every module's manifest, the sizes per module (against Python's zipfile) and what
// BUNDLE-METADATA holds.
#include "aabbuilder.h"
#include "bundledetails.h"
#include "elfheaders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using AabBuilder::Attribute;

namespace {

struct ProgramHeaders {
    int bits = 0;
    qint64 smallestLoadAlign = 0;
    int loads = 0;
    bool ok = false;
};

// What `readelf -hlW` says of a file.
ProgramHeaders readelf(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("readelf"), {QStringLiteral("-hlW"), path});
    ProgramHeaders headers;
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return headers;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    headers.bits = out.contains(QLatin1String("Class:                             ELF64")) ? 64 : 32;
    static const QRegularExpression load(QStringLiteral("^\\s*LOAD\\s.*\\s(0x[0-9a-f]+)$"),
                                         QRegularExpression::MultilineOption);
    auto matches = load.globalMatch(out);
    while (matches.hasNext()) {
        const qint64 align = matches.next().captured(1).toLongLong(nullptr, 16);
        headers.smallestLoadAlign = headers.loads == 0 ? align : std::min(headers.smallestLoadAlign, align);
        ++headers.loads;
    }
    headers.ok = headers.loads > 0;
    return headers;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shared object linked by the real ld (x86-64) with this largest page size, or nothing.
QByteArray linkedLibrary(const QString &folder, int pageSize) {
    const QString source = folder + QStringLiteral("/f.s");
    const QString object = folder + QStringLiteral("/f.o");
    const QString library = folder + QStringLiteral("/lib%1.so").arg(pageSize);
    if (!writeFile(source, ".text\n.globl f\nf:\n  ret\n.data\nvalue: .quad 1\n"))
        return {};
    if (QProcess::execute(QStringLiteral("as"), {QStringLiteral("--64"), source, QStringLiteral("-o"), object}) != 0)
        return {};
    if (QProcess::execute(QStringLiteral("ld"),
                          {QStringLiteral("-shared"), QStringLiteral("-z"),
                           QStringLiteral("max-page-size=%1").arg(pageSize), QStringLiteral("-o"),
                           library, object}) != 0)
        return {};
    return readFile(library);
}

// What Python's zipfile says of a module's members: compressed and uncompressed sums.
std::pair<qint64, qint64> zipfileSums(const QString &archive, const QString &module) {
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "m = [i for i in z.infolist() if i.filename.startswith(sys.argv[2] + '/')]\n"
                                  "print(sum(i.compress_size for i in m), sum(i.file_size for i in m))\n"),
                   archive, module});
    if (!process.waitForFinished(30000))
        return {-1, -1};
    const QStringList numbers = QString::fromUtf8(process.readAllStandardOutput()).split(u' ');
    if (numbers.size() != 2)
        return {-1, -1};
    return {numbers.at(0).toLongLong(), numbers.at(1).trimmed().toLongLong()};
}

QByteArray moduleManifest(const QString &split, const QString &delivery,
                          const QList<AabBuilder::Component> &components, bool assetPack = false) {
    const QByteArray distribution = "http://schemas.android.com/apk/distribution";
    QList<Attribute> moduleAttributes;
    if (assetPack) {
        Attribute type = Attribute::withText("type", "asset-pack");
        type.namespaceUri = distribution;
        moduleAttributes.append(type);
    }
    const QByteArray deliveryNode = AabBuilder::elementNode(AabBuilder::element(
        "delivery", {}, {AabBuilder::elementNode(AabBuilder::element(delivery, {}))}));
    QList<QByteArray> applicationChildren;
    for (const AabBuilder::Component &component : components)
        applicationChildren.append(AabBuilder::componentNode(component));
    return AabBuilder::manifest(
        {Attribute::withText("package", "com.example.contents"), Attribute::withText("split", split)},
        {AabBuilder::elementNode(AabBuilder::element("module", moduleAttributes, {deliveryNode})),
         AabBuilder::elementNode(AabBuilder::element("application", {}, applicationChildren))});
}

const NativeLibrary *libraryAt(const BundleDetails &details, const QString &path) {
    for (const NativeLibrary &library : details.nativeLibraries) {
        if (library.path == path)
            return &library;
    }
    return nullptr;
}

} // namespace

class TestBundleContents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void headersAgreeWithReadelf_data();
    void headersAgreeWithReadelf();
    void malformedHeadersAreAProblem_data();
    void malformedHeadersAreAProblem();
    void librariesOfABundle_data();
    void librariesOfABundle();
    void realBundleAt4K();
    void componentsOfEveryModule();
    void realFeatureModule();
    void sizesPerModule();
    void bundleMetadata();

private:
    QTemporaryDir m_dir;
    QByteArray m_linked4k;
    QByteArray m_linked16k;
};

void TestBundleContents::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_linked4k = linkedLibrary(m_dir.path(), 4096);
    m_linked16k = linkedLibrary(m_dir.path(), 16384);
    QVERIFY2(!m_linked4k.isEmpty() && !m_linked16k.isEmpty(), "as and ld (binutils) must link");
}

void TestBundleContents::headersAgreeWithReadelf_data() {
    QTest::addColumn<QByteArray>("bytes");
    using AabBuilder::elfLibrary;
    QTest::newRow("arm64, 16 KB") << elfLibrary(64, AabBuilder::machineAarch64, {0x4000, 0x4000});
    QTest::newRow("x86-64, one segment at 4 KB") << elfLibrary(64, AabBuilder::machineX8664, {0x4000, 0x1000});
    QTest::newRow("armeabi-v7a, 32 bits") << elfLibrary(32, AabBuilder::machineArm, {0x1000, 0x1000});
    QTest::newRow("64 KB") << elfLibrary(64, AabBuilder::machineAarch64, {0x10000});
    QTest::newRow("linked by ld, 4 KB pages") << m_linked4k;
    QTest::newRow("linked by ld, 16 KB pages") << m_linked16k;
}

// The class and the smallest PT_LOAD alignment are readelf's.
void TestBundleContents::headersAgreeWithReadelf() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("lib.so"));
    QVERIFY(writeFile(path, bytes));
    const ProgramHeaders oracle = readelf(path);
    QVERIFY2(oracle.ok, "readelf reads the library");
    const ElfHeaders::Reading reading = ElfHeaders::read(bytes.first(std::min(bytes.size(), ElfHeaders::bytesKept)));
    QVERIFY2(reading.summary, qPrintable(reading.problem));
    QCOMPARE(reading.summary->bits, oracle.bits);
    QCOMPARE(reading.summary->loadAlign, oracle.smallestLoadAlign);
    QCOMPARE(reading.summary->loadSegments, oracle.loads);
}

void TestBundleContents::malformedHeadersAreAProblem_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = AabBuilder::elfLibrary(64, AabBuilder::machineAarch64, {0x4000, 0x4000});
    QTest::newRow("not ELF") << QByteArray("PK\x03\x04 not a library");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << good.first(40);
    QTest::newRow("program headers cut short") << good.first(64 + 56 + 20);
    QTest::newRow("no PT_LOAD") << AabBuilder::elfLibrary(64, AabBuilder::machineAarch64, {});
    QByteArray unknownClass = good;
    unknownClass[4] = 7;
    QTest::newRow("unknown class") << unknownClass;
    QByteArray far = good;
    far[32 + 2] = 0x10; // e_phoff = 0x100040, past what is kept
    QTest::newRow("program headers past the bytes kept") << far;
    QByteArray smallEntries = good;
    smallEntries[54] = 8; // e_phentsize
    QTest::newRow("entries too small") << smallEntries;
}

// Never a crash nor a made-up alignment: a French reason instead.
void TestBundleContents::malformedHeadersAreAProblem() {
    QFETCH(QByteArray, bytes);
    const ElfHeaders::Reading reading = ElfHeaders::read(bytes);
    QVERIFY(!reading.summary);
    QVERIFY(!reading.problem.isEmpty());
}

void TestBundleContents::librariesOfABundle_data() {
    QTest::addColumn<bool>("signedBundle");
    QTest::addColumn<QString>("oddName"); // a library whose name the tool would take as a pattern
    QTest::newRow("unsigned: a pass over the libraries alone") << false << QString();
    QTest::newRow("signed: the same pass as the digests") << true << QString();
    QTest::newRow("unsigned, a name with a pattern character") << false << "base/lib/arm64-v8a/lib[1]*.so";
}

// Each library of every ABI and module with its alignment, a broken one with its reason; what
// is not a library is left out.
void TestBundleContents::librariesOfABundle() {
    QFETCH(bool, signedBundle);
    QFETCH(QString, oddName);
    using AabBuilder::elfLibrary;
    QList<std::pair<QString, QByteArray>> members{
        {"base/lib/arm64-v8a/libgame.so", elfLibrary(64, AabBuilder::machineAarch64, {0x4000, 0x4000})},
        {"base/lib/armeabi-v7a/libgame.so", elfLibrary(32, AabBuilder::machineArm, {0x1000})},
        {"base/lib/x86_64/libgame.so", m_linked4k},
        {"base/lib/x86_64/libbroken.so", QByteArray("\x7f" "ELF\x02\x01", 6)},
        {"base/lib/arm64-v8a/notes.txt", "not a library"},
        {"base/assets/lib/x86/libfake.so", "an asset named like a library"},
        {"base/dex/classes.dex", QByteArray(5000, 'd')},
    };
    if (!oddName.isEmpty())
        members.append({oddName, elfLibrary(64, AabBuilder::machineAarch64, {0x1000})});
    const QByteArray manifest = AabBuilder::manifestFor("com.example.native", 3, QStringLiteral("1"));
    const QString path = m_dir.filePath(QStringLiteral("native.aab"));
    const QString file = signedBundle
                             ? AabBuilder::writeSignedBundleWith(path, manifest, members, TestSigner::Key::release)
                             : AabBuilder::writeBundleWith(path, manifest, members);
    QVERIFY(!file.isEmpty());

    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(file));
    QCOMPARE(details.signing.verified, signedBundle);
    QCOMPARE(details.nativeLibraries.size(), oddName.isEmpty() ? 4 : 5);
    const struct {
        const char *path;
        const char *abi;
        std::optional<qint64> align;
        int bits;
    } expected[] = {
        {"base/lib/arm64-v8a/libgame.so", "arm64-v8a", 0x4000, 64},
        {"base/lib/armeabi-v7a/libgame.so", "armeabi-v7a", 0x1000, 32},
        {"base/lib/x86_64/libgame.so", "x86_64", 0x1000, 64},
        {"base/lib/x86_64/libbroken.so", "x86_64", std::nullopt, 0},
    };
    for (const auto &row : expected) {
        const NativeLibrary *library = libraryAt(details, QString::fromLatin1(row.path));
        QVERIFY2(library, row.path);
        QCOMPARE(library->abi, QString::fromLatin1(row.abi));
        QCOMPARE(library->align, row.align);
        QCOMPARE(library->bits, row.bits);
        QCOMPARE(library->problem.isEmpty(), row.align.has_value());
    }
    QVERIFY(libraryAt(details, "base/lib/x86_64/libbroken.so")->problem.contains("tronqué"));
    if (!oddName.isEmpty())
        QCOMPARE(libraryAt(details, oddName)->align, std::optional<qint64>(0x1000));
    QVERIFY(details.dexCode);
}

// The real bundle's four ABIs are 4 KB aligned, as readelf says of each library.
void TestBundleContents::realBundleAt4K() {
    const QString fixture = qEnvironmentVariable("VANTROVE_FIXTURES") + "/simplecounter-2020.aab";
    if (!QFile::exists(fixture))
        QSKIP("the real bundles are not here");
    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(fixture));
    QStringList abis;
    for (const NativeLibrary &library : details.nativeLibraries) {
        abis.append(library.abi);
        QProcess unzip;
        unzip.start("unzip", {"-p", fixture, library.path});
        QVERIFY(unzip.waitForFinished(30000));
        const QString extracted = m_dir.filePath("real.so");
        QVERIFY(writeFile(extracted, unzip.readAllStandardOutput()));
        const ProgramHeaders oracle = readelf(extracted);
        QVERIFY(oracle.ok);
        QCOMPARE(library.align, std::optional<qint64>(oracle.smallestLoadAlign));
        QCOMPARE(library.bits, oracle.bits);
        QCOMPARE(*library.align, 4096);
    }
    abis.sort();
    QCOMPARE(abis, (QStringList{"arm64-v8a", "armeabi-v7a", "x86", "x86_64"}));
    QVERIFY(details.mapping);
}

// Every module's components, with what the rules look at, and how each module is delivered.
void TestBundleContents::componentsOfEveryModule() {
    using AabBuilder::Component;
    Attribute type = Attribute::withText("foregroundServiceType", "dataSync").inAndroidNamespace();
    type.resourceId = 0x01010599;
    type.compiledHex = 1;
    Attribute guard = Attribute::withText("permission", "android.permission.BIND_ACCESSIBILITY_SERVICE")
                          .inAndroidNamespace();
    guard.resourceId = 0x01010006;
    // android:exported="@bool/exported": a reference, no boolean in the manifest.
    Attribute reference = Attribute::withText("exported", "@bool/exported").inAndroidNamespace();
    reference.resourceId = 0x01010010;
    AabBuilder::ManifestShape shape;
    shape.package = "com.example.contents";
    shape.components = {
        {"activity", ".MainActivity", std::nullopt, true, {}},
        {"activity-alias", ".Launcher", true, true, {}},
        {"service", ".Sync", false, false, {type}},
        {"service", ".Reader", std::nullopt, false, {guard}},
        {"provider", ".Files", false, false, {}},
        {"meta-data", "not.a.component", std::nullopt, false, {}},
        {"activity", ".Flavoured", std::nullopt, true, {reference}},
    };
    const QString file = AabBuilder::writeBundleWith(
        m_dir.filePath("components.aab"), AabBuilder::manifestOf(shape),
        {{"camera/manifest/AndroidManifest.xml",
          moduleManifest("camera", "on-demand", {{"receiver", ".Boot", std::nullopt, true, {}}})},
         {"camera/dex/classes.dex", "dex"},
         {"levels/manifest/AndroidManifest.xml", moduleManifest("levels", "fast-follow", {}, true)},
         {"levels/assets/one.bin", QByteArray(100, 'x')}});
    QVERIFY(!file.isEmpty());
    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(file));

    QCOMPARE(details.modules, (QStringList{"base", "camera", "levels"}));
    QCOMPARE(details.components.size(), 7);
    const auto at = [&details](int i) { return details.components.at(i); };
    QCOMPARE(at(0).kind, QStringLiteral("activity"));
    QCOMPARE(at(0).name, QStringLiteral(".MainActivity"));
    QCOMPARE(at(0).exported, std::nullopt);
    QVERIFY(at(0).intentFilter);
    QCOMPARE(at(1).kind, QStringLiteral("activity-alias"));
    QCOMPARE(at(1).exported, std::optional<bool>(true));
    QVERIFY(at(2).foregroundServiceType);
    QCOMPARE(at(2).exported, std::optional<bool>(false));
    QVERIFY(!at(2).intentFilter);
    QVERIFY(!at(3).foregroundServiceType);
    QCOMPARE(at(3).permission, QStringLiteral("android.permission.BIND_ACCESSIBILITY_SERVICE"));
    QCOMPARE(at(4).kind, QStringLiteral("provider"));
    QVERIFY(!at(0).exportedSet);
    QVERIFY(at(1).exportedSet);
    QCOMPARE(at(5).name, QStringLiteral(".Flavoured"));
    QCOMPARE(at(5).exported, std::nullopt);
    QVERIFY(at(5).exportedSet);
    QCOMPARE(at(6).module, QStringLiteral("camera"));
    QCOMPARE(at(6).kind, QStringLiteral("receiver"));
    QVERIFY(at(6).intentFilter);
    QCOMPARE(at(0).module, QStringLiteral("base"));

    QCOMPARE(details.moduleSizes.size(), 3);
    QCOMPARE(details.moduleSizes.at(0).delivery, ModuleDelivery::installTime);
    QCOMPARE(details.moduleSizes.at(1).delivery, ModuleDelivery::onDemand);
    QVERIFY(!details.moduleSizes.at(1).assetPack);
    QCOMPARE(details.moduleSizes.at(2).delivery, ModuleDelivery::fastFollow);
    QVERIFY(details.moduleSizes.at(2).assetPack);
}

// A real bundle's feature module: its activity, and its on-demand delivery.
void TestBundleContents::realFeatureModule() {
    const QString fixture = qEnvironmentVariable("VANTROVE_FIXTURES") + "/dynfeature-2021.aab";
    if (!QFile::exists(fixture))
        QSKIP("the real bundles are not here");
    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(fixture));
    QCOMPARE(details.modules, (QStringList{"base", "dynamicfeature_ondemand"}));
    bool launcherSeen = false;
    bool featureSeen = false;
    for (const ManifestComponent &component : details.components) {
        if (component.name == "com.tfm.app.ondemandsample.MainActivity") {
            launcherSeen = true;
            QVERIFY(component.intentFilter);
            QCOMPARE(component.exported, std::nullopt);
        }
        featureSeen = featureSeen || (component.module == "dynamicfeature_ondemand" &&
                                      component.name == "com.tfm.app.dynamicfeature.ondemand.OnDemandActivity");
    }
    QVERIFY(launcherSeen);
    QVERIFY(featureSeen);
    QCOMPARE(details.moduleSizes.at(1).delivery, ModuleDelivery::onDemand);
}

// The sums per module are zipfile's; the least one device downloads leaves out all libraries but
// the smallest ABI's, and the resources of one density or language.
void TestBundleContents::sizesPerModule() {
    QStringList files;
    for (const char *name : {"simplecounter-2020.aab", "dynfeature-2021.aab"}) {
        const QString fixture = qEnvironmentVariable("VANTROVE_FIXTURES") + "/" + name;
        if (QFile::exists(fixture))
            files.append(fixture);
    }
    QByteArray noise;
    for (int i = 0; i < 200000; ++i)
        noise.append(char((i * 7919) % 251));
    const QString built = AabBuilder::writeBundleWith(
        m_dir.filePath("sizes.aab"), AabBuilder::manifestFor("com.example.sizes", 1, QStringLiteral("1")),
        {{"base/dex/classes.dex", noise.first(50000)},
         {"base/lib/x86/libbig.so", noise},
         {"base/lib/arm64-v8a/libsmall.so", noise.first(20000)},
         {"base/res/drawable-xxhdpi-v4/icon.png", noise.first(30000)},
         {"base/res/values-fr/strings.arsc", noise.first(10000)},
         {"base/res/layout/main.xml", noise.first(1000)}});
    QVERIFY(!built.isEmpty());
    files.append(built);
    for (const QString &file : std::as_const(files)) {
        const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(file));
        QCOMPARE(details.moduleSizes.size(), details.modules.size());
        for (const ModuleSize &module : details.moduleSizes) {
            const auto [compressed, uncompressed] = zipfileSums(file, module.name);
            QCOMPARE(module.compressed, compressed);
            QCOMPARE(module.uncompressed, uncompressed);
            QVERIFY(module.leastCompressed <= module.compressed);
        }
    }
    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(built));
    const qint64 kept = zipfileSums(built, "base/manifest").first + zipfileSums(built, "base/dex").first +
                        zipfileSums(built, "base/lib/arm64-v8a").first +
                        zipfileSums(built, "base/res/layout").first;
    QCOMPARE(details.moduleSizes.first().leastCompressed, kept);
}

void TestBundleContents::bundleMetadata() {
    const QString file = AabBuilder::writeBundleWith(
        m_dir.filePath("metadata.aab"), AabBuilder::manifestFor("com.example.meta", 1, QStringLiteral("1")),
        {{"BUNDLE-METADATA/com.android.tools.build.debugsymbols/arm64-v8a/libgame.so.sym", "symbols"},
         {"base/lib/arm64-v8a/libgame.so", AabBuilder::elfLibrary(64, AabBuilder::machineAarch64, {0x4000})}});
    QVERIFY(!file.isEmpty());
    const BundleDetails details = BundleDetailsReader::read(QUrl::fromLocalFile(file));
    QVERIFY(details.nativeSymbols);
    QVERIFY(!details.mapping);
    QVERIFY(!details.dexCode);
}

QTEST_GUILESS_MAIN(TestBundleContents)
#include "tst_bundlecontents.moc"
