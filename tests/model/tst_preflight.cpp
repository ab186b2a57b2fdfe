// The check before a send: its verdicts on a bundle, Play's answer and the history, and the send
// pipeline refusing before any upload, against the fake Play with bundles signed for real.
#include "aabbuilder.h"
#include "jarsigning.h"
#include "fakeplay.h"
#include "fakeserver.h"
#include "playtargetsdk.h"
#include "preflight.h"
#include "sendpipeline.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using Preflight::Kind;

Q_DECLARE_METATYPE(Preflight::Kind)
Q_DECLARE_METATYPE(BundleDetails)
Q_DECLARE_METATYPE(PlayBundle)

namespace {

const QString package = QStringLiteral("com.example.check");
const QString token = QStringLiteral("play-access-token");
const QDate today(2026, 12, 17);

BundleDetails signedDetails() {
    BundleDetails details;
    details.info.applicationId = package;
    details.info.versionCode = 12;
    details.manifest.minSdk = 24;
    details.manifest.targetSdk = 36;
    details.manifest.permissions = {"android.permission.INTERNET"};
    details.size = 10'000'000;
    details.signing.isSigned = true;
    details.signing.verified = true;
    details.signing.certSha256 = "AA:BB";
    details.signing.subject = "CN=Release";
    return details;
}

BuildItem lastSent() {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = package;
    row.versionCode = 11;
    row.versionName = "1.0";
    row.status = BuildItem::Status::sent;
    row.date = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    row.certSha256 = "AA:BB";
    row.minSdk = 24;
    row.targetSdk = 35;
    row.permissions = QStringList{"android.permission.INTERNET"};
    row.bundleSize = 9'000'000;
    return row;
}

QList<Kind> kindsOf(const QList<Preflight::Problem> &problems) {
    QList<Kind> kinds;
    for (const Preflight::Problem &problem : problems)
        kinds.append(problem.kind);
    return kinds;
}

QString sha256Of(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// What one send ended with.
struct Outcome {
    std::optional<SendPipeline::Sent> sent;
    std::optional<QList<Preflight::Problem>> refused;
    bool declined = false;
    QString error;
};

QCoro::Task<void> capture(QCoro::Task<SendPipeline::Sent> task, Outcome &outcome) {
    try {
        outcome.sent = co_await std::move(task);
    } catch (const Preflight::Refused &e) {
        outcome.refused = e.problems();
        outcome.error = e.description();
    } catch (const Preflight::Declined &e) {
        outcome.declined = true;
        outcome.error = e.description();
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
}

} // namespace

class TestPreflight : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void bundleVerdicts_data();
    void bundleVerdicts();
    void sharingVerdicts_data();
    void sharingVerdicts();
    void unsignedEntriesWarned();
    void warningsAgainstLastSent_data();
    void warningsAgainstLastSent();
    void playVerdicts_data();
    void playVerdicts();
    void targetSdkTable();
    void lastSentIsTheNewestSentOfThePackage();
    void historyKeysRoundTrip();

    void refusedBundleMakesNoRequest_data();
    void refusedBundleMakesNoRequest();
    void usedVersionCodeRefusedBeforeUpload_data();
    void usedVersionCodeRefusedBeforeUpload();
    void warningsAreToldAndTheSendGoesOn();
    void declinedWarningsUploadNothing();
    void sentRowKeepsWhatTheNextCheckCompares();

private:
    Outcome send(const QString &file, const QString &track, SendPipeline::Observer observer = {},
                 std::optional<BuildItem> last = std::nullopt);
    [[nodiscard]] int uploadRequests() const;

    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakePlay> m_play;
};

void TestPreflight::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestPreflight::init() {
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_play = std::make_unique<FakePlay>(*m_server);
    m_play->setExpectedToken(token);
    m_play->addApp(package, {{QStringLiteral("fr-FR"), QStringLiteral("Contrôle")}});
    m_play->setVersionCode(12);
    m_play->becomePlayForThisProcess();
}

void TestPreflight::bundleVerdicts_data() {
    QTest::addColumn<BundleDetails>("details");
    QTest::addColumn<QList<Kind>>("kinds");

    QTest::newRow("release bundle") << signedDetails() << QList<Kind>{};
    BundleDetails unsignedBundle = signedDetails();
    unsignedBundle.signing = {};
    QTest::newRow("unsigned") << unsignedBundle << QList<Kind>{Kind::notSigned};
    BundleDetails broken = signedDetails();
    broken.signing.verified = false;
    broken.signing.problem = "base/dex/classes.dex modifié après la signature";
    QTest::newRow("signature does not hold") << broken << QList<Kind>{Kind::signatureInvalid};
    BundleDetails debug = signedDetails();
    debug.signing.debugCertificate = true;
    debug.manifest.debuggable = true;
    QTest::newRow("debug build") << debug
                                 << QList<Kind>{Kind::debugCertificate, Kind::debuggable};
    BundleDetails old = signedDetails();
    old.manifest.targetSdk = 35;
    QTest::newRow("target one below") << old << QList<Kind>{Kind::targetSdkTooLow};
    BundleDetails none = signedDetails();
    none.manifest.targetSdk.reset();
    QTest::newRow("no target at all") << none << QList<Kind>{Kind::targetSdkTooLow};
}

void TestPreflight::bundleVerdicts() {
    QFETCH(BundleDetails, details);
    QFETCH(QList<Kind>, kinds);
    const Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, today);
    QCOMPARE(kindsOf(findings.problems), kinds);
    QVERIFY(findings.warnings.isEmpty());
    for (const Preflight::Problem &problem : findings.problems)
        QVERIFY2(problem.text.contains(" : "), qPrintable(problem.text));
    // A signature that does not hold names what changed.
    if (!details.signing.verified && details.signing.isSigned)
        QVERIFY(findings.problems.first().text.contains(details.signing.problem));
}

// Internal sharing takes a debug build signed with the debug key, and compares nothing with the
// last release; an unsigned bundle, a signature that does not hold and the target still fail.
void TestPreflight::sharingVerdicts_data() {
    QTest::addColumn<BundleDetails>("details");
    QTest::addColumn<QList<Kind>>("kinds");

    QTest::newRow("release bundle") << signedDetails() << QList<Kind>{};
    BundleDetails unsignedBundle = signedDetails();
    unsignedBundle.signing = {};
    QTest::newRow("unsigned") << unsignedBundle << QList<Kind>{Kind::notSigned};
    BundleDetails broken = signedDetails();
    broken.signing.verified = false;
    broken.signing.problem = "base/dex/classes.dex modifié après la signature";
    QTest::newRow("signature does not hold") << broken << QList<Kind>{Kind::signatureInvalid};
    BundleDetails debug = signedDetails();
    debug.signing.debugCertificate = true;
    debug.manifest.debuggable = true;
    debug.signing.certSha256 = "CC:DD";
    QTest::newRow("debug build, debug key") << debug << QList<Kind>{};
    BundleDetails old = signedDetails();
    old.manifest.targetSdk = 35;
    QTest::newRow("target one below") << old << QList<Kind>{Kind::targetSdkTooLow};
}

void TestPreflight::sharingVerdicts() {
    QFETCH(BundleDetails, details);
    QFETCH(QList<Kind>, kinds);
    BuildItem last = lastSent();
    last.certSha256 = "EE:FF";
    const Preflight::Findings findings =
        Preflight::ofBundle(details, last, today, {}, Preflight::Mode::internalSharing);
    QCOMPARE(kindsOf(findings.problems), kinds);
    QVERIFY(findings.warnings.isEmpty());
    for (const Preflight::Problem &problem : findings.problems)
        QVERIFY2(problem.text.contains(" : "), qPrintable(problem.text));

    // A shared row is no release: the next send compares with the last bundle sent.
    BuildItem current = lastSent();
    current.id = QUuid::createUuid();
    current.status = BuildItem::Status::ready;
    BuildItem shared = lastSent();
    shared.id = QUuid::createUuid();
    shared.share = BuildItem::sharedKind;
    shared.date = last.date.addDays(1);
    QCOMPARE(Preflight::lastSentOf({shared, last}, current)->id, last.id);
}

// Members that no signature covers are named, the first ten, with or without a last bundle.
void TestPreflight::unsignedEntriesWarned() {
    BundleDetails details = signedDetails();
    details.signing.unsignedEntries = {"base/assets/added.bin"};
    Preflight::Findings findings = Preflight::ofBundle(details, std::nullopt, today);
    QVERIFY(findings.problems.isEmpty());
    QCOMPARE(findings.warnings.size(), 1);
    QVERIFY2(findings.warnings.first().contains("base/assets/added.bin"),
             qPrintable(findings.warnings.first()));

    for (int i = 1; i <= 12; ++i)
        details.signing.unsignedEntries.append(QStringLiteral("base/assets/x%1").arg(i));
    findings = Preflight::ofBundle(details, lastSent(), today);
    QCOMPARE(findings.warnings.size(), 1);
    QVERIFY2(findings.warnings.first().contains("base/assets/x8, base/assets/x9 et 3 autres"),
             qPrintable(findings.warnings.first()));
    QVERIFY(!findings.warnings.first().contains("base/assets/x10"));
}

void TestPreflight::warningsAgainstLastSent_data() {
    QTest::addColumn<BundleDetails>("details");
    QTest::addColumn<QStringList>("expected"); // a word of each warning, in order

    QTest::newRow("same as last") << signedDetails() << QStringList{};
    BundleDetails other = signedDetails();
    other.signing.certSha256 = "CC:DD";
    QTest::newRow("another certificate") << other << QStringList{"clé d'importation"};
    BundleDetails more = signedDetails();
    more.manifest.permissions << "android.permission.CAMERA";
    QTest::newRow("a new permission") << more << QStringList{"android.permission.CAMERA"};
    BundleDetails raised = signedDetails();
    raised.manifest.minSdk = 26;
    QTest::newRow("minSdk raised") << raised << QStringList{"relevé de 24 à 26"};
    BundleDetails lowered = signedDetails();
    lowered.manifest.minSdk = 21;
    QTest::newRow("minSdk lowered") << lowered << QStringList{};
    BundleDetails bigger = signedDetails();
    bigger.size = 10'900'000; // 21 % above 9 MB
    QTest::newRow("21 % bigger") << bigger << QStringList{"21 %"};
    BundleDetails slightly = signedDetails();
    slightly.size = 10'700'000; // 19 %
    QTest::newRow("19 % bigger") << slightly << QStringList{};
}

void TestPreflight::warningsAgainstLastSent() {
    QFETCH(BundleDetails, details);
    QFETCH(QStringList, expected);
    const Preflight::Findings findings = Preflight::ofBundle(details, lastSent(), today);
    QVERIFY(findings.problems.isEmpty());
    QCOMPARE(findings.warnings.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(findings.warnings.at(i).contains(expected.at(i)),
                 qPrintable(findings.warnings.at(i)));
        // The last send's version is named once, its own parentheses not inside others.
        QVERIFY2(!findings.warnings.at(i).contains(u"(1.0 (11))"_qs) &&
                     !findings.warnings.at(i).contains(u"))"_qs),
                 qPrintable(findings.warnings.at(i)));
    }

    // A row of an older history, without the keys, is compared with nothing.
    BuildItem older = lastSent();
    older.certSha256.reset();
    older.permissions.reset();
    older.minSdk.reset();
    older.bundleSize.reset();
    QVERIFY(Preflight::ofBundle(details, older, today).warnings.isEmpty());
}

void TestPreflight::playVerdicts_data() {
    QTest::addColumn<QList<PlayBundle>>("onPlay");
    QTest::addColumn<QList<qint64>>("trackCodes"); // empty list: track unread
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("warned");

    const QString ours = QString(64, u'a');
    QTest::newRow("fresh code, above the track")
        << QList<PlayBundle>{{10, QString(64, u'b')}} << QList<qint64>{10} << false << false
        << false;
    QTest::newRow("code used by another bundle")
        << QList<PlayBundle>{{12, QString(64, u'b')}} << QList<qint64>{} << true << false << false;
    QTest::newRow("code used by this very bundle")
        << QList<PlayBundle>{{12, ours}} << QList<qint64>{} << true << true << false;
    QTest::newRow("code used, Play gives no digest")
        << QList<PlayBundle>{{12, QString()}} << QList<qint64>{} << true << false << false;
    QTest::newRow("not above the track's highest")
        << QList<PlayBundle>{{20, QString()}} << QList<qint64>{20} << false << false << true;
    QTest::newRow("track unread") << QList<PlayBundle>{} << QList<qint64>{-1} << false << false
                                  << false;
}

void TestPreflight::playVerdicts() {
    QFETCH(QList<PlayBundle>, onPlay);
    QFETCH(QList<qint64>, trackCodes);
    QFETCH(bool, used);
    QFETCH(bool, same);
    QFETCH(bool, warned);

    std::optional<QList<TrackRelease>> track;
    if (trackCodes != QList<qint64>{-1}) {
        TrackRelease release;
        release.status = "completed";
        release.versionCodes = trackCodes;
        track = QList<TrackRelease>{release};
    }
    Preflight::Findings findings;
    QCOMPARE(Preflight::isUsed(onPlay, 12), used);
    Preflight::addPlayFindings(findings, 12, onPlay, track, "Production", QString(64, u'A'));
    QCOMPARE(findings.problems.size(), used ? 1 : 0);
    if (used) {
        QCOMPARE(findings.problems.first().kind, Kind::versionCodeUsed);
        QCOMPARE(findings.problems.first().sameBundle, same);
        QCOMPARE(findings.problems.first().versionCode, 12);
    }
    QCOMPARE(findings.warnings.size(), warned ? 1 : 0);
}

void TestPreflight::targetSdkTable() {
    // Oldest first, each level above the one before: a row added out of order shows here.
    const QList<PlayTargetSdk::Requirement> &table = PlayTargetSdk::table();
    for (qsizetype i = 1; i < table.size(); ++i) {
        QVERIFY(table.at(i).from > table.at(i - 1).from);
        QVERIFY(table.at(i).level > table.at(i - 1).level);
    }
    QVERIFY(!PlayTargetSdk::requiredOn(QDate(2018, 10, 31)));
    QCOMPARE(PlayTargetSdk::requiredOn(QDate(2025, 8, 30))->level, 34);
    QCOMPARE(PlayTargetSdk::requiredOn(QDate(2025, 8, 31))->level, 35);
    QCOMPARE(PlayTargetSdk::requiredOn(QDate(2026, 8, 31))->level, 36);
}

void TestPreflight::lastSentIsTheNewestSentOfThePackage() {
    BuildItem current = lastSent();
    current.id = QUuid::createUuid();
    current.status = BuildItem::Status::ready;
    BuildItem older = lastSent();
    older.id = QUuid::createUuid();
    older.date = older.date.addDays(-3);
    BuildItem newer = lastSent();
    newer.id = QUuid::createUuid();
    newer.date = newer.date.addDays(2);
    BuildItem failedLater = newer;
    failedLater.id = QUuid::createUuid();
    failedLater.status = BuildItem::Status::failed;
    failedLater.date = newer.date.addDays(1);
    BuildItem otherPackage = newer;
    otherPackage.id = QUuid::createUuid();
    otherPackage.packageName = "com.example.other";
    otherPackage.date = newer.date.addDays(1);
    // The row being sent counts for nothing, even once sent itself.
    BuildItem self = current;
    self.status = BuildItem::Status::sent;
    self.date = newer.date.addDays(5);

    const QList<BuildItem> history{otherPackage, failedLater, older, newer, self};
    QCOMPARE(Preflight::lastSentOf(history, current)->id, newer.id);
    QVERIFY(!Preflight::lastSentOf({otherPackage, failedLater}, current));
}

void TestPreflight::historyKeysRoundTrip() {
    BuildItem row = lastSent();
    row.filePath = "/tmp/a.aab";
    row.track = "beta";
    row.sameBundle = true;
    const auto back = BuildItem::fromJson(row.toJson());
    QVERIFY(back);
    QCOMPARE(*back, row);

    // An older file has none of them; a list holding anything but texts is damaged.
    QJsonObject object = row.toJson();
    for (const char *key : {"certSha256", "minSdk", "targetSdk", "permissions", "bundleSize",
                            "sameBundle"})
        object.remove(QLatin1String(key));
    QVERIFY(BuildItem::fromJson(object));
    object.insert("permissions", QJsonArray{"android.permission.INTERNET", 3});
    QVERIFY(!BuildItem::fromJson(object));
}

Outcome TestPreflight::send(const QString &file, const QString &track,
                            SendPipeline::Observer observer, std::optional<BuildItem> last) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = package;
    row.filePath = file;
    row.track = track;
    SendPipeline::Options options = SendPipeline::optionsOf(row);
    options.lastSent = std::move(last);
    Outcome outcome;
    QCoro::waitFor(capture(SendPipeline::publish(token, row, observer, options), outcome));
    return outcome;
}

int TestPreflight::uploadRequests() const {
    int count = 0;
    for (const FakeRequest &request : m_server->requests())
        count += request.path.contains("/upload/") ? 1 : 0;
    return count;
}

void TestPreflight::refusedBundleMakesNoRequest_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Kind>>("kinds");

    const QByteArray manifest = AabBuilder::manifestFor(package, 12, QStringLiteral("1.2"));
    QTest::newRow("unsigned") << AabBuilder::writeBundleWith(m_dir.filePath("unsigned.aab"),
                                                             manifest)
                              << QList<Kind>{Kind::notSigned};
    QTest::newRow("debug certificate")
        << AabBuilder::writeSignedBundleWith(m_dir.filePath("debug.aab"), manifest, {},
                                             TestSigner::Key::debug)
        << QList<Kind>{Kind::debugCertificate};
    // A member changed after signing, which jarsigner refuses.
    const QString changed = AabBuilder::writeSignedBundleWith(
        m_dir.filePath("changed.aab"), manifest, {{"base/dex/classes.dex", "dex"}},
        TestSigner::Key::release);
    if (!changed.isEmpty() && AabBuilder::replaceMember(changed, "base/dex/classes.dex", "changed") &&
        !JarSigning::jarsignerVerifies(changed))
        QTest::newRow("a member changed after signing")
            << changed << QList<Kind>{Kind::signatureInvalid};
    else
        QTest::newRow("a member changed after signing") << QString() << QList<Kind>{};

    using AabBuilder::Attribute;
    Attribute debuggable = Attribute::withText("debuggable", "true").inAndroidNamespace();
    debuggable.resourceId = 0x0101000f;
    Attribute old = Attribute::withText("targetSdkVersion", "30").inAndroidNamespace();
    old.compiledDecimal = 30;
    const QByteArray debugManifest = AabBuilder::manifest(
        {Attribute::withText("package", package), Attribute::withDecimal("versionCode", 12)},
        {AabBuilder::elementNode(AabBuilder::element("uses-sdk", {old})),
         AabBuilder::elementNode(AabBuilder::element("application", {debuggable}))});
    QTest::newRow("debuggable, old target")
        << AabBuilder::writeSignedBundleWith(m_dir.filePath("debuggable.aab"), debugManifest, {},
                                             TestSigner::Key::release)
        << QList<Kind>{Kind::debuggable, Kind::targetSdkTooLow};

    // Play's rules on native code and components, found from the file alone.
    AabBuilder::ManifestShape shape;
    shape.package = package;
    shape.versionCode = 12;
    const QByteArray plain = AabBuilder::manifestOf(shape);
    QTest::newRow("arm64 library at 4 KB, target 36")
        << AabBuilder::writeSignedBundleWith(
               m_dir.filePath("pages4k.aab"), plain,
               {{"base/lib/arm64-v8a/libgame.so",
                 AabBuilder::elfLibrary(64, AabBuilder::machineAarch64, {0x1000, 0x1000})}},
               TestSigner::Key::release)
        << QList<Kind>{Kind::pageSize16k};
    QTest::newRow("armeabi-v7a code alone")
        << AabBuilder::writeBundleWith(
               m_dir.filePath("v7.aab"), plain,
               {{"base/lib/armeabi-v7a/libgame.so",
                 AabBuilder::elfLibrary(32, AabBuilder::machineArm, {0x1000})}})
        << QList<Kind>{Kind::notSigned, Kind::missing64Bit};
    shape.components = {{"activity", ".MainActivity", std::nullopt, true, {}}};
    QTest::newRow("launcher activity without android:exported, target 36")
        << AabBuilder::writeSignedBundleWith(m_dir.filePath("exported.aab"),
                                             AabBuilder::manifestOf(shape), {},
                                             TestSigner::Key::release)
        << QList<Kind>{Kind::exportedMissing};
}

void TestPreflight::refusedBundleMakesNoRequest() {
    QFETCH(QString, file);
    QFETCH(QList<Kind>, kinds);
    QVERIFY(!file.isEmpty());
    QStringList steps;
    SendPipeline::Observer observer;
    observer.progress = [&steps](const QString &text) { steps.append(text); };

    const Outcome outcome = send(file, "production", observer);
    QVERIFY2(outcome.refused, qPrintable(outcome.error));
    QCOMPARE(kindsOf(*outcome.refused), kinds);
    if (kinds.contains(Kind::signatureInvalid))
        QVERIFY2(outcome.error.contains("base/dex/classes.dex"), qPrintable(outcome.error));
    // Found from the file alone: Play was not even asked for an edit.
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(steps, QStringList{"Vérification du bundle…"});
}

void TestPreflight::usedVersionCodeRefusedBeforeUpload_data() {
    QTest::addColumn<bool>("same");
    QTest::newRow("another bundle of that code") << false;
    QTest::newRow("this very bundle") << true;
}

void TestPreflight::usedVersionCodeRefusedBeforeUpload() {
    QFETCH(bool, same);
    const QString file = AabBuilder::writeBundle(m_dir.filePath("used.aab"), package, 12, "1.2");
    QVERIFY(!file.isEmpty());
    m_play->markVersionCodeUsed(package, 12,
                                same ? sha256Of(file).toLatin1() : QByteArray(64, 'f'));

    const Outcome outcome = send(file, "beta");
    QVERIFY2(outcome.refused, qPrintable(outcome.error));
    QCOMPARE(kindsOf(*outcome.refused), QList<Kind>{Kind::versionCodeUsed});
    QCOMPARE(outcome.refused->first().sameBundle, same);
    QCOMPARE(uploadRequests(), 0);
    QVERIFY(m_play->uploads().isEmpty());
    // The edit opened to ask was deleted, never committed.
    QCOMPARE(m_play->edits().size(), 1);
    QVERIFY(m_play->edits().first().deleted);
    QVERIFY(!m_play->edits().first().committed);

    const BuildItem failed = SendPipeline::failedRow(BuildItem{}, Preflight::Refused(*outcome.refused));
    QCOMPARE(failed.refusal, Refusal::versionCodeUsed);
    QCOMPARE(failed.sameBundle, same);
    QVERIFY(!SendPipeline::canSendAgain(failed));
}

void TestPreflight::warningsAreToldAndTheSendGoesOn() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("warned.aab"), package, 12, "1.2");
    m_play->setPublishedTrack(package, "beta",
                              QJsonArray{QJsonObject{{"status", "completed"},
                                                     {"versionCodes", QJsonArray{"15"}}}});
    BuildItem last = lastSent();
    last.certSha256 = "00:11";
    QStringList told;
    SendPipeline::Observer observer;
    observer.warnings = [&told](const QStringList &warnings) { told += warnings; };

    const Outcome outcome = send(file, "beta", observer, last);
    QVERIFY2(outcome.sent, qPrintable(outcome.error));
    QCOMPARE(told.size(), 2);
    QVERIFY(told.at(0).contains("clé d'importation"));
    QVERIFY(told.at(1).contains("(15)"));
    QCOMPARE(m_play->uploads().size(), 1);
}

void TestPreflight::declinedWarningsUploadNothing() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("declined.aab"), package, 12, "1");
    BuildItem last = lastSent();
    last.permissions = QStringList{};
    QStringList asked;
    SendPipeline::Observer observer;
    observer.confirmWarnings = [&asked](QStringList warnings) -> QCoro::Task<bool> {
        asked = warnings;
        co_return false;
    };

    const Outcome outcome = send(file, "internal", observer, last);
    QVERIFY(outcome.declined);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(uploadRequests(), 0);
    QVERIFY(m_play->edits().first().deleted);
}

void TestPreflight::sentRowKeepsWhatTheNextCheckCompares() {
    const QString file = AabBuilder::writeBundle(m_dir.filePath("kept.aab"), package, 12, "1");
    const Outcome outcome = send(file, "internal");
    QVERIFY2(outcome.sent, qPrintable(outcome.error));
    const BuildItem row = SendPipeline::sentRow(BuildItem{}, *outcome.sent);
    QCOMPARE(row.targetSdk, AabBuilder::targetSdk);
    QCOMPARE(row.minSdk, AabBuilder::minSdk);
    QCOMPARE(row.bundleSize, QFileInfo(file).size());
    QVERIFY(row.certSha256 && row.certSha256->size() == 95);
    QCOMPARE(row.permissions, QStringList{});
}

QTEST_GUILESS_MAIN(TestPreflight)
#include "tst_preflight.moc"
