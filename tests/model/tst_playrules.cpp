// Play's rules table and the pre-flight's verdicts from it: native code, exported components,
// sizes (blocking, or a warning when the rule cannot tell), the permissions that need a
// declaration, foreground services, the mapping file; each rule that depends on the target level
// or a date is checked on both sides of it.
#include "playrules.h"
#include "playtargetsdk.h"
#include "preflight.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using Preflight::Kind;

Q_DECLARE_METATYPE(Preflight::Kind)
Q_DECLARE_METATYPE(BundleDetails)

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;

BundleDetails release(std::optional<qint64> target) {
    BundleDetails details;
    details.info.applicationId = QStringLiteral("com.example.rules");
    details.info.versionCode = 3;
    details.manifest.minSdk = 24;
    details.manifest.targetSdk = target;
    details.size = 1'000'000;
    details.signing.isSigned = true;
    details.signing.verified = true;
    details.signing.certSha256 = QStringLiteral("AA:BB");
    ModuleSize base;
    base.name = QStringLiteral("base");
    base.compressed = base.leastCompressed = 900'000;
    base.uncompressed = 2'000'000;
    details.modules = {QStringLiteral("base")};
    details.moduleSizes = {base};
    return details;
}

NativeLibrary library(const QString &abi, std::optional<qint64> align, int bits = 64) {
    NativeLibrary made;
    made.path = QStringLiteral("base/lib/%1/libgame.so").arg(abi);
    made.abi = abi;
    made.align = align;
    made.bits = align ? bits : 0;
    if (!align)
        made.problem = QStringLiteral("en-tête ELF tronqué");
    return made;
}

BundleDetails withLibraries(std::optional<qint64> target, const QList<NativeLibrary> &libraries) {
    BundleDetails details = release(target);
    details.nativeLibraries = libraries;
    return details;
}

ManifestComponent component(const QString &kind, const QString &name, std::optional<bool> exported,
                            bool intentFilter) {
    ManifestComponent made;
    made.module = QStringLiteral("base");
    made.kind = kind;
    made.name = name;
    made.exported = exported;
    made.exportedSet = exported.has_value();
    made.intentFilter = intentFilter;
    return made;
}

BundleDetails withComponents(std::optional<qint64> target, const QList<ManifestComponent> &components) {
    BundleDetails details = release(target);
    details.components = components;
    return details;
}

BundleDetails withPermissions(std::optional<qint64> target, const QStringList &permissions) {
    BundleDetails details = release(target);
    details.manifest.permissions = permissions;
    return details;
}

ModuleSize module(const QString &name, qint64 least, qint64 compressed, bool assetPack,
                  ModuleDelivery delivery) {
    ModuleSize made;
    made.name = name;
    made.leastCompressed = least;
    made.compressed = compressed;
    made.uncompressed = compressed * 2;
    made.assetPack = assetPack;
    made.delivery = delivery;
    return made;
}

BundleDetails withModules(const QList<ModuleSize> &modules) {
    BundleDetails details = release(36);
    details.moduleSizes = modules;
    details.modules.clear();
    for (const ModuleSize &size : modules)
        details.modules.append(size.name);
    return details;
}

QList<Kind> kindsOf(const QList<Preflight::Problem> &problems) {
    QList<Kind> kinds;
    for (const Preflight::Problem &problem : problems)
        kinds.append(problem.kind);
    return kinds;
}

} // namespace

class TestPlayRules : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void problemsSayWhatToChange();
    void everyRuleHasItsSource();
    void targetLevelByFormFactor_data();
    void targetLevelByFormFactor();
    void mappingIsInformationOnly();
    void malformedTableIsRefused();
};

void TestPlayRules::verdicts_data() {
    QTest::addColumn<BundleDetails>("details");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<QStringList>("subjects"); // of the rule's problem, the first of `kinds`
    QTest::addColumn<QStringList>("warned");   // a piece of each warning, in order

    const QDate today(2026, 12, 17);       // requirement: target 36
    const QDate late2025(2025, 12, 1);     // requirement 35, 16 KB pages in force
    const QDate before16k(2025, 10, 31);   // requirement 35, 16 KB pages not yet
    const QDate late2022(2022, 11, 2);     // requirement 31
    const QDate late2021(2021, 11, 2);     // requirement 30
    const QDate late2023(2023, 9, 1);      // requirement 33
    const QDate late2024(2024, 9, 1);      // requirement 34
    const QString production = QStringLiteral("production");
    const QString arm64 = QStringLiteral("base/lib/arm64-v8a/libgame.so");

    // 16 KB pages: target 35 and later, 64-bit ABIs only, from 1 November 2025.
    QTest::newRow("16 KB: arm64 at 4 KB, target 35")
        << withLibraries(35, {library("arm64-v8a", 0x1000)}) << late2025 << production
        << QList<Kind>{Kind::pageSize16k} << QStringList{arm64} << QStringList{};
    QTest::newRow("16 KB: arm64 at 4 KB, target 34 (a Wear OS app, taken at 34)")
        << withLibraries(34, {library("arm64-v8a", 0x1000)}) << late2025 << "wear:production"
        << QList<Kind>{} << QStringList{} << QStringList{};
    QTest::newRow("16 KB: x86_64 at 8 KB, target 36")
        << withLibraries(36, {library("x86_64", 0x2000)}) << today << production
        << QList<Kind>{Kind::pageSize16k} << QStringList{"base/lib/x86_64/libgame.so"} << QStringList{};
    QTest::newRow("16 KB: aligned at 16 and 64 KB, 32-bit at 4 KB")
        << withLibraries(36, {library("arm64-v8a", 0x4000), library("x86_64", 0x10000),
                              library("armeabi-v7a", 0x1000, 32), library("x86", 0x1000, 32)})
        << today << production << QList<Kind>{} << QStringList{} << QStringList{};
    QTest::newRow("16 KB: the day before it applies")
        << withLibraries(35, {library("arm64-v8a", 0x1000)}) << before16k << production
        << QList<Kind>{} << QStringList{} << QStringList{};
    QTest::newRow("16 KB: no target known warns")
        << withLibraries(std::nullopt, {library("arm64-v8a", 0x1000)}) << today << production
        << QList<Kind>{Kind::targetSdkTooLow} << QStringList{}
        << QStringList{"aucun targetSdkVersion connu"};
    QTest::newRow("16 KB: unreadable headers warn")
        << withLibraries(36, {library("arm64-v8a", std::nullopt)}) << today << production
        << QList<Kind>{} << QStringList{} << QStringList{"En-têtes ELF illisibles"};

    // 64-bit code beside 32-bit code.
    QTest::newRow("64-bit: armeabi-v7a alone")
        << withLibraries(36, {library("armeabi-v7a", 0x1000, 32)}) << today << production
        << QList<Kind>{Kind::missing64Bit} << QStringList{"armeabi-v7a", "arm64-v8a"} << QStringList{};
    QTest::newRow("64-bit: x86 beside arm64 but no x86_64")
        << withLibraries(36, {library("x86", 0x1000, 32), library("arm64-v8a", 0x4000),
                              library("armeabi-v7a", 0x1000, 32)})
        << today << production << QList<Kind>{Kind::missing64Bit} << QStringList{"x86", "x86_64"}
        << QStringList{};
    QTest::newRow("64-bit: both pairs complete")
        << withLibraries(36, {library("x86", 0x1000, 32), library("x86_64", 0x4000),
                              library("armeabi-v7a", 0x1000, 32), library("arm64-v8a", 0x4000)})
        << today << production << QList<Kind>{} << QStringList{} << QStringList{};

    // android:exported on components with an intent filter, from target 31.
    const QList<ManifestComponent> launcherOnly{
        component("activity", ".MainActivity", std::nullopt, true)};
    QTest::newRow("exported: launcher without it, target 31")
        << withComponents(31, launcherOnly) << late2022 << production
        << QList<Kind>{Kind::exportedMissing} << QStringList{".MainActivity"} << QStringList{};
    QTest::newRow("exported: launcher without it, target 30")
        << withComponents(30, launcherOnly) << late2021 << production << QList<Kind>{}
        << QStringList{} << QStringList{};
    QTest::newRow("exported: target 30 is refused for its level only")
        << withComponents(30, launcherOnly) << today << production
        << QList<Kind>{Kind::targetSdkTooLow} << QStringList{} << QStringList{};
    // android:exported="@bool/…": set, its value only known on the device.
    ManifestComponent fromResource = component("activity", ".Flavoured", std::nullopt, true);
    fromResource.exportedSet = true;
    QTest::newRow("exported: every kind but provider, set or filterless components pass")
        << withComponents(36, {component("activity", ".Main", true, true),
                               component("service", ".Sync", std::nullopt, false),
                               component("provider", ".Files", std::nullopt, true),
                               component("receiver", ".Boot", std::nullopt, true),
                               component("activity-alias", ".Alias", std::nullopt, true),
                               component("service", ".Push", false, true),
                               fromResource})
        << today << production << QList<Kind>{Kind::exportedMissing}
        << QStringList{".Boot", ".Alias"} << QStringList{};
    QTest::newRow("exported: no target known warns")
        << withComponents(std::nullopt, launcherOnly) << QDate(2018, 1, 1) << production
        << QList<Kind>{} << QStringList{} << QStringList{"aucun targetSdkVersion connu"};

    // Download sizes.
    QTest::newRow("size: base past 500 MiB for every device")
        << withModules({module("base", 600 * mebibyte, 700 * mebibyte, false, ModuleDelivery::installTime)})
        << today << production << QList<Kind>{Kind::moduleTooLarge} << QStringList{"base"}
        << QStringList{};
    QTest::newRow("size: base past 500 MiB only with every ABI warns")
        << withModules({module("base", 100 * mebibyte, 700 * mebibyte, false, ModuleDelivery::installTime)})
        << today << production << QList<Kind>{} << QStringList{} << QStringList{"Taille proche"};
    QTest::newRow("size: an asset pack of 1.4 GiB is taken")
        << withModules({module("base", 10 * mebibyte, 10 * mebibyte, false, ModuleDelivery::installTime),
                        module("pack", 1400 * mebibyte, 1400 * mebibyte, true, ModuleDelivery::fastFollow)})
        << today << production << QList<Kind>{} << QStringList{} << QStringList{};
    QTest::newRow("size: a feature module of 600 MiB")
        << withModules({module("base", 10 * mebibyte, 10 * mebibyte, false, ModuleDelivery::installTime),
                        module("camera", 600 * mebibyte, 600 * mebibyte, false, ModuleDelivery::onDemand)})
        << today << production << QList<Kind>{Kind::moduleTooLarge} << QStringList{"camera"}
        << QStringList{};
    const QList<ModuleSize> packs{
        module("base", 400 * mebibyte, 400 * mebibyte, false, ModuleDelivery::installTime),
        module("one", 1400 * mebibyte, 1400 * mebibyte, true, ModuleDelivery::installTime),
        module("two", 1400 * mebibyte, 1400 * mebibyte, true, ModuleDelivery::installTime),
        module("three", 1400 * mebibyte, 1400 * mebibyte, true, ModuleDelivery::installTime)};
    QTest::newRow("size: install-time total past 4 GiB")
        << withModules(packs) << today << production << QList<Kind>{Kind::moduleTooLarge}
        << QStringList{"installTime"} << QStringList{};
    QList<ModuleSize> onDemand = packs;
    onDemand[3].delivery = ModuleDelivery::onDemand;
    QTest::newRow("size: on-demand packs are not installed with the app")
        << withModules(onDemand) << today << production << QList<Kind>{} << QStringList{}
        << QStringList{};
    QList<ModuleSize> unknown = packs;
    unknown[3].delivery = ModuleDelivery::unknown;
    QTest::newRow("size: a delivery not understood warns")
        << withModules(unknown) << today << production << QList<Kind>{} << QStringList{}
        << QStringList{"jusqu'à"};

    // Permissions that need a declaration in the Play Console.
    QTest::newRow("declaration: QUERY_ALL_PACKAGES")
        << withPermissions(36, {"android.permission.INTERNET", "android.permission.QUERY_ALL_PACKAGES"})
        << today << production << QList<Kind>{} << QStringList{}
        << QStringList{"android.permission.QUERY_ALL_PACKAGES"};
    QTest::newRow("declaration: SMS, background location and photos")
        << withPermissions(36, {"android.permission.RECEIVE_SMS", "android.permission.ACCESS_BACKGROUND_LOCATION",
                                "android.permission.READ_MEDIA_IMAGES"})
        << today << production << QList<Kind>{} << QStringList{}
        << QStringList{"READ_MEDIA_IMAGES", "RECEIVE_SMS", "ACCESS_BACKGROUND_LOCATION"};
    QTest::newRow("declaration: a foreground service type, target 34")
        << withPermissions(34, {"android.permission.FOREGROUND_SERVICE_CAMERA"}) << late2024
        << production << QList<Kind>{} << QStringList{}
        << QStringList{"FOREGROUND_SERVICE_CAMERA"};
    QTest::newRow("declaration: a foreground service type, target 33")
        << withPermissions(33, {"android.permission.FOREGROUND_SERVICE_CAMERA"}) << late2023
        << production << QList<Kind>{} << QStringList{} << QStringList{};
    BundleDetails accessibility = release(36);
    ManifestComponent reader = component("service", ".Reader", false, true);
    reader.permission = "android.permission.BIND_ACCESSIBILITY_SERVICE";
    accessibility.components = {reader};
    QTest::newRow("declaration: an accessibility service")
        << accessibility << today << production << QList<Kind>{} << QStringList{}
        << QStringList{"Service d'accessibilité .Reader"};

    // A service without its foreground type, from target 34.
    BundleDetails untyped = withPermissions(34, {"android.permission.FOREGROUND_SERVICE"});
    ManifestComponent typed = component("service", ".Player", false, false);
    typed.foregroundServiceType = true;
    untyped.components = {component("service", ".Sync", false, false), typed};
    QTest::newRow("foreground service without type, target 34")
        << untyped << late2024 << production << QList<Kind>{} << QStringList{}
        << QStringList{"(.Sync)"};
    untyped.manifest.targetSdk = 33;
    QTest::newRow("foreground service without type, target 33")
        << untyped << late2023 << production << QList<Kind>{} << QStringList{} << QStringList{};
    untyped.manifest.targetSdk = 34;
    untyped.manifest.permissions.clear();
    QTest::newRow("a service without type, no FOREGROUND_SERVICE")
        << untyped << late2024 << production << QList<Kind>{} << QStringList{} << QStringList{};
}

void TestPlayRules::verdicts() {
    QFETCH(BundleDetails, details);
    QFETCH(QDate, today);
    QFETCH(QString, track);
    QFETCH(QList<Kind>, kinds);
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, warned);
    const Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, today, track);
    QCOMPARE(kindsOf(findings.problems), kinds);
    if (!kinds.isEmpty() && !subjects.isEmpty())
        QCOMPARE(findings.problems.first().subjects, subjects);
    QCOMPARE(findings.warnings.size(), warned.size());
    for (qsizetype i = 0; i < warned.size(); ++i)
        QVERIFY2(findings.warnings.at(i).contains(warned.at(i)), qPrintable(findings.warnings.at(i)));
}

// Each new problem names what is wrong with its figures and says what to change.
void TestPlayRules::problemsSayWhatToChange() {
    BundleDetails details = withLibraries(36, {library("arm64-v8a", 0x1000), library("armeabi-v7a", 0x1000, 32)});
    details.nativeLibraries[0].path = "base/lib/arm64-v8a/libold.so";
    details.nativeLibraries.removeLast();
    details.nativeLibraries.append(library("x86", 0x1000, 32));
    details.components = {component("activity", ".MainActivity", std::nullopt, true)};
    details.moduleSizes = {module("base", 600 * mebibyte, 600 * mebibyte, false, ModuleDelivery::installTime)};
    const Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, QDate(2026, 12, 17));
    QCOMPARE(kindsOf(findings.problems),
             (QList<Kind>{Kind::pageSize16k, Kind::missing64Bit, Kind::exportedMissing, Kind::moduleTooLarge}));
    const QString pages = findings.problems.at(0).text;
    QVERIFY2(pages.contains("(base/lib/arm64-v8a/libold.so\u00a0: 4 Kio)"), qPrintable(pages));
    QVERIFY(pages.contains("NDK r28"));
    QVERIFY(pages.contains("-Wl,-z,max-page-size=16384"));
    QVERIFY(pages.contains("1 novembre 2025"));
    QVERIFY2(findings.problems.at(1).text.contains("x86 sans x86_64"), qPrintable(findings.problems.at(1).text));
    QVERIFY(findings.problems.at(2).text.contains("activity .MainActivity"));
    QVERIFY(findings.problems.at(2).text.contains("android:exported"));
    QVERIFY2(findings.problems.at(3).text.contains("600,0"), qPrintable(findings.problems.at(3).text));
    QVERIFY(findings.problems.at(3).text.contains("500,0"));
    for (const Preflight::Problem &problem : findings.problems) {
        QVERIFY2(problem.text.contains("\u00a0: "), qPrintable(problem.text));
        QVERIFY(!Preflight::kindName(problem.kind).isEmpty());
    }
    QCOMPARE(Preflight::summaryOf(findings.problems).count(QStringLiteral(" · ")), 3);
}

// The table is data with its sources: each rule, declaration and the target table name a page
// of Google's, and the table holds exactly the rules the checks know.
void TestPlayRules::everyRuleHasItsSource() {
    const QJsonObject root = QJsonDocument::fromJson(PlayRules::source()).object();
    QVERIFY(!root.isEmpty());
    const auto isGooglePage = [](const QString &address) {
        return address.startsWith("https://developer.android.com/") ||
               address.startsWith("https://support.google.com/googleplay/android-developer/");
    };
    QVERIFY(isGooglePage(root.value("targetSdk").toObject().value("source").toString()));
    QSet<QString> ids;
    for (const QJsonValue &rule : root.value("rules").toArray()) {
        const QJsonObject object = rule.toObject();
        QVERIFY2(isGooglePage(object.value("source").toString()), qPrintable(object.value("id").toString()));
        QVERIFY(QStringList({"blocking", "warning", "information"}).contains(object.value("level").toString()));
        ids.insert(object.value("id").toString());
    }
    QCOMPARE(ids, (QSet<QString>{"pageSize16k", "missing64Bit", "exportedMissing", "moduleTooLarge",
                                 "foregroundServiceType", "mappingMissing"}));
    const QJsonArray declarations = root.value("declarations").toArray();
    QVERIFY(!declarations.isEmpty());
    for (const QJsonValue &declaration : declarations) {
        const QJsonObject object = declaration.toObject();
        QVERIFY2(isGooglePage(object.value("source").toString()), qPrintable(object.value("console").toString()));
        QVERIFY(object.value("console").toString().startsWith("Contenu de l'application"));
    }
    // What the code reads is what the file says.
    const PlayRules &table = PlayRules::table();
    QCOMPARE(table.rules.size(), ids.size());
    QCOMPARE(table.declarations.size(), declarations.size());
    QCOMPARE(table.rule("pageSize16k").parameters.value("minAlign").toInteger(), 16384);
    QCOMPARE(table.rule("pageSize16k").from, QDate(2025, 11, 1));
    QCOMPARE(table.rule("exportedMissing").minTargetSdk, std::optional<qint64>(31));
}

void TestPlayRules::targetLevelByFormFactor_data() {
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QString>("track");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("required"); // 0: none
    QTest::newRow("phone at 35") << QStringList{} << "production" << qint64(35) << qint64(36);
    QTest::newRow("phone at 36") << QStringList{} << "production" << qint64(36) << qint64(0);
    QTest::newRow("Wear OS by its feature, at 35") << QStringList{"android.hardware.type.watch"}
                                                  << "production" << qint64(35) << qint64(0);
    QTest::newRow("Wear OS by its feature, at 34") << QStringList{"android.hardware.type.watch"}
                                                  << "production" << qint64(34) << qint64(35);
    QTest::newRow("Wear OS by its track, at 35") << QStringList{} << "wear:beta" << qint64(35) << qint64(0);
    QTest::newRow("Android TV by its feature, at 34") << QStringList{"android.software.leanback"}
                                                     << "production" << qint64(34) << qint64(35);
    QTest::newRow("Android TV by its track, at 35") << QStringList{} << "tv:production" << qint64(35) << qint64(0);
    QTest::newRow("Android Automotive, exempt") << QStringList{"android.hardware.type.automotive"}
                                                << "production" << qint64(29) << qint64(0);
    QTest::newRow("a track named like a form factor, not a prefix")
        << QStringList{} << "mywear:beta" << qint64(35) << qint64(36);
}

// Wear OS and Android TV apps one level lower, Android Automotive OS apps exempt.
void TestPlayRules::targetLevelByFormFactor() {
    QFETCH(QStringList, features);
    QFETCH(QString, track);
    QFETCH(qint64, target);
    QFETCH(qint64, required);
    BundleDetails details = release(target);
    details.manifest.requiredFeatures = features;
    const Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, QDate(2026, 12, 17), track);
    if (required == 0) {
        QVERIFY(findings.problems.isEmpty());
        return;
    }
    QCOMPARE(kindsOf(findings.problems), QList<Kind>{Kind::targetSdkTooLow});
    QCOMPARE(findings.problems.first().requiredTargetSdk, required);
    // The row's summary gives both levels, the form factor's own minimum included.
    QCOMPARE(Preflight::summaryOf(findings.problems),
             QStringLiteral("targetSdk %1 trop bas (Google Play exige %2)").arg(target).arg(required));
}

// Dex code without a mapping file is only said in the details.
void TestPlayRules::mappingIsInformationOnly() {
    BundleDetails details = release(36);
    details.dexCode = true;
    Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, QDate(2026, 12, 17));
    QVERIFY(findings.problems.isEmpty());
    QVERIFY(findings.warnings.isEmpty());
    QCOMPARE(findings.information.size(), 1);
    QVERIFY(findings.information.first().contains("R8/ProGuard"));
    details.mapping = true;
    QVERIFY(Preflight::ofBundle(details, std::nullopt, QDate(2026, 12, 17)).information.isEmpty());
}

void TestPlayRules::malformedTableIsRefused() {
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PlayRules::parse("{ not json"));
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        PlayRules::parse(R"({"targetSdk": {"requirements": [{"from": "31 août", "level": 35}]}})"));
}

QTEST_GUILESS_MAIN(TestPlayRules)
#include "tst_playrules.moc"
