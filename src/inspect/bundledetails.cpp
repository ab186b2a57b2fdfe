#include "bundledetails.h"

#include "aabinspector.h"
#include "manifestreader.h"
#include "memberextractor.h"
#include "manifestelements.h"
#include "memberstream.h"
#include "nativelibraries.h"
#include "protoreader.h"

#include "regularfile.h"
#include "utf8.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <QCoreApplication>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace {

using ManifestElements::Attribute;
using ManifestElements::Element;
namespace ResourceIds = ManifestElements::ResourceIds;

// The components of an application that the rules look at.
bool isComponent(const QString &element) {
    static const QStringList kinds{QStringLiteral("activity"), QStringLiteral("activity-alias"),
                                   QStringLiteral("service"), QStringLiteral("receiver"),
                                   QStringLiteral("provider")};
    return kinds.contains(element);
}

ManifestComponent componentOf(const Element &element) {
    ManifestComponent component;
    component.kind = element.name;
    if (const Attribute *name = element.attribute("name", ResourceIds::name))
        component.name = name->nonEmptyText().value_or(QString());
    if (const Attribute *exported = element.attribute("exported", ResourceIds::exported)) {
        component.exported = exported->truth();
        component.exportedSet = true;
    }
    component.foregroundServiceType =
        element.attribute("foregroundServiceType", ResourceIds::foregroundServiceType) != nullptr;
    if (const Attribute *permission = element.attribute("permission", ResourceIds::permission))
        component.permission = permission->nonEmptyText().value_or(QString());
    ManifestElements::forEachChild(element.payload, [&component](const Element &child) {
        component.intentFilter = component.intentFilter || child.name == QLatin1String("intent-filter");
    });
    return component;
}

// dist:module: an asset pack (dist:type), and its delivery, from dist:delivery's child or, in
// older manifests, from dist:onDemand.
void readDistribution(const Element &module, ManifestDetails &details) {
    if (const Attribute *type = module.attribute("type"))
        details.assetPack = type->text == QLatin1String("asset-pack");
    std::optional<ModuleDelivery> delivery;
    if (const Attribute *onDemand = module.attribute("onDemand")) {
        if (const auto truth = onDemand->truth())
            delivery = *truth ? ModuleDelivery::onDemand : ModuleDelivery::installTime;
    }
    ManifestElements::forEachChild(module.payload, [&delivery](const Element &child) {
        if (child.name != QLatin1String("delivery"))
            return;
        ManifestElements::forEachChild(child.payload, [&delivery](const Element &mode) {
            if (mode.name == QLatin1String("install-time"))
                delivery = ModuleDelivery::installTime;
            else if (mode.name == QLatin1String("on-demand"))
                delivery = ModuleDelivery::onDemand;
            else if (mode.name == QLatin1String("fast-follow"))
                delivery = ModuleDelivery::fastFollow;
        });
    });
    // A feature module says how it is delivered; one that does not is not understood here.
    details.delivery = delivery.value_or(ModuleDelivery::unknown);
}

// The names of META-INF members kept for the signature: plain names only, so that no character
// the tool would take as a pattern (*, ?, [) ever reaches its command line.
const QRegularExpression signatureMember(
    QStringLiteral("^META-INF/([A-Za-z0-9._-]+)\\.(SF|RSA|EC|DSA)$"),
    QRegularExpression::CaseInsensitiveOption);
const QRegularExpression moduleManifest(QStringLiteral("^([^/]+)/manifest/AndroidManifest\\.xml$"));
const QRegularExpression nativeLibrary(QStringLiteral("^[^/]+/lib/([^/]+)/"));

// What each extraction may read: a signature file lists every member's digest, so it grows
// with the bundle (about 100 bytes a member); the rest is small.
const MemberExtractor::Limits manifestLimits{};
const MemberExtractor::Limits listingLimits{64 * 1024 * 1024, std::chrono::milliseconds(60000)};
const MemberExtractor::Limits signatureLimits{64 * 1024 * 1024, std::chrono::milliseconds(60000)};

const QString jarManifestName = QStringLiteral("META-INF/MANIFEST.MF");

// What BUNDLE-METADATA holds for Play: the R8/ProGuard mapping, the native debug symbols.
const QString mappingMember =
    QStringLiteral("BUNDLE-METADATA/com.android.tools.build.obfuscation/proguard.map");
const QString symbolsFolder = QStringLiteral("BUNDLE-METADATA/com.android.tools.build.debugsymbols/");
const QRegularExpression dexMember(QStringLiteral("^[^/]+/dex/[^/]+\\.dex$"));

// Past this many libraries, their names would make a long command line: the pass then reads
// every member.
constexpr qsizetype maxLibrariesNamed = 2000;

// Each module's components and delivery, from its manifest (base first, as `modules` is).
void readModules(const QStringList &modules, const QHash<QString, QByteArray> &contents,
                 BundleDetails &details) {
    for (const QString &module : modules) {
        const QByteArray manifest =
            contents.value(module + QStringLiteral("/manifest/AndroidManifest.xml"));
        ManifestDetails read = module == QLatin1String("base") ? details.manifest
                               : manifest.isEmpty()           ? ManifestDetails{}
                                                              : BundleDetailsReader::manifestDetails(manifest);
        for (ManifestComponent &component : read.components) {
            component.module = module;
            details.components.append(component);
        }
        for (ModuleSize &size : details.moduleSizes) {
            if (size.name != module)
                continue;
            size.assetPack = read.assetPack;
            // The base module is always installed, whatever its manifest says.
            size.delivery = module == QLatin1String("base") ? ModuleDelivery::installTime
                            : manifest.isEmpty()            ? ModuleDelivery::unknown
                                                            : read.delivery;
        }
    }
}

QList<ZipMember> entriesOf(const QByteArray &listing) {
    // unzip -v: "  10347453  Defl:N   606146  94% 1970-01-01 00:00 76480333  BUNDLE-METADATA/…"
    // (length, method, compressed size, ratio, date, time, CRC, two spaces, name); the header
    // and the totals line do not have this form.
    static const QRegularExpression line(QStringLiteral(
        "^\\s*(\\d{1,18})\\s+\\S+\\s+(\\d{1,18})\\s+-?\\d+%\\s+\\d[\\d-]+\\d\\s+\\d\\d:\\d\\d\\s+"
        "[0-9a-f]{8}  (.+)$"));
    QList<ZipMember> entries;
    for (const QByteArray &text : listing.split('\n')) {
        const auto match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            entries.append({match.captured(3), match.captured(1).toLongLong(),
                            match.captured(2).toLongLong()});
    }
    return entries;
}

// Resources that Play serves per screen density or language, and assets per device group or
// texture format: a device downloads one of them, or none.
bool isSplitPerDevice(const QString &pathInModule) {
    static const QRegularExpression perDevice(QStringLiteral(
        "^(res/[a-z]+-([^/]*-)?(l|m|tv|h|xh|xxh|xxxh|\\d+)dpi(-[^/]*)?/"
        "|res/[a-z]+-([a-z]{2,3}|b\\+[^/]+)(-r[A-Z]{2})?(-[^/]*)?/"
        "|assets/[^/]*#)"));
    return perDevice.match(pathInModule).hasMatch();
}

QList<ModuleSize> sizesOf(const QStringList &modules, const QList<ZipMember> &entries) {
    QList<ModuleSize> sizes;
    for (const QString &module : modules) {
        ModuleSize size;
        size.name = module;
        QHash<QString, qint64> perAbi;
        const QString prefix = module + QLatin1Char('/');
        for (const ZipMember &entry : entries) {
            if (!entry.name.startsWith(prefix))
                continue;
            size.compressed += entry.compressed;
            size.uncompressed += entry.size;
            const QString inModule = entry.name.mid(prefix.size());
            if (inModule.startsWith(QLatin1String("lib/")) && inModule.count(u'/') >= 2)
                perAbi[inModule.section(u'/', 1, 1)] += entry.compressed;
            else if (!isSplitPerDevice(inModule))
                size.leastCompressed += entry.compressed;
        }
        if (!perAbi.isEmpty())
            size.leastCompressed += *std::min_element(perAbi.cbegin(), perAbi.cend());
        sizes.append(size);
    }
    return sizes;
}

} // namespace

namespace BundleDetailsReader {

ManifestDetails manifestDetails(const QByteArray &manifest) {
    const std::optional<QByteArray> root = ManifestElements::root(manifest);
    if (!root)
        throw AABInspectorError::malformedManifest();
    ManifestDetails details;
    bool targetDeclared = false;
    ManifestElements::forEachChild(*root, [&details, &targetDeclared](const Element &element) {
        if (element.name == QLatin1String("uses-sdk")) {
            for (const Attribute &attribute : element.attributes) {
                if (attribute.is("minSdkVersion", ResourceIds::minSdkVersion)) {
                    details.minSdk = attribute.number();
                } else if (attribute.is("targetSdkVersion", ResourceIds::targetSdkVersion)) {
                    targetDeclared = true;
                    details.targetSdk = attribute.number();
                }
            }
        } else if (element.name == QLatin1String("application")) {
            if (const Attribute *debuggable = element.attribute("debuggable", ResourceIds::debuggable))
                details.debuggable = debuggable->isTrue();
            ManifestElements::forEachChild(element.payload, [&details](const Element &child) {
                if (isComponent(child.name))
                    details.components.append(componentOf(child));
            });
        } else if (element.name == QLatin1String("uses-permission") ||
                   element.name == QLatin1String("uses-permission-sdk-23")) {
            const Attribute *name = element.attribute("name", ResourceIds::name);
            const std::optional<QString> permission = name ? name->nonEmptyText() : std::nullopt;
            if (permission && !details.permissions.contains(*permission))
                details.permissions.append(*permission);
        } else if (element.name == QLatin1String("uses-feature")) {
            const Attribute *name = element.attribute("name", ResourceIds::name);
            const std::optional<QString> feature = name ? name->nonEmptyText() : std::nullopt;
            const Attribute *required = element.attribute("required", ResourceIds::required);
            const bool isRequired = !required || required->truth().value_or(true);
            if (feature && isRequired && !details.requiredFeatures.contains(*feature))
                details.requiredFeatures.append(*feature);
        } else if (element.name == QLatin1String("module")) {
            readDistribution(element, details);
        }
    });
    // Without a target, Android takes the minimum as the target (a code name, e.g. of a
    // preview, is no level: it stays unknown).
    if (!targetDeclared)
        details.targetSdk = details.minSdk;
    return details;
}

ArchiveLayout layoutOf(const QByteArray &listing) {
    ArchiveLayout layout;
    QStringList files;
    QStringList blocks;
    int manifests = 0;
    qsizetype start = 0;
    while (start < listing.size()) {
        qsizetype end = listing.indexOf('\n', start);
        if (end < 0)
            end = listing.size();
        const QString name = QString::fromUtf8(listing.constData() + start, end - start);
        start = end + 1;
        if (const auto module = moduleManifest.match(name); module.hasMatch()) {
            if (!layout.modules.contains(module.captured(1)))
                layout.modules.append(module.captured(1));
        } else if (const auto library = nativeLibrary.match(name); library.hasMatch()) {
            if (!layout.abis.contains(library.captured(1)))
                layout.abis.append(library.captured(1));
        } else if (name.compare(jarManifestName, Qt::CaseInsensitive) == 0) {
            ++manifests;
            layout.jarManifest = manifests == 1 ? name : QString();
        } else if (const auto signature = signatureMember.match(name); signature.hasMatch()) {
            (signature.captured(2).compare(QLatin1String("SF"), Qt::CaseInsensitive) == 0
                 ? files
                 : blocks)
                .append(name);
        }
    }
    std::sort(layout.modules.begin(), layout.modules.end(), [](const QString &a, const QString &b) {
        const bool aBase = a == QLatin1String("base");
        const bool bBase = b == QLatin1String("base");
        return aBase != bBase ? aBase : a < b;
    });
    layout.abis.sort();
    blocks.sort();
    for (const QString &block : std::as_const(blocks)) {
        const QString stem = block.left(block.lastIndexOf(QLatin1Char('.')));
        for (const QString &file : std::as_const(files)) {
            if (file.left(file.lastIndexOf(QLatin1Char('.'))).compare(stem, Qt::CaseInsensitive) ==
                0) {
                layout.signers.append({file, block});
                break;
            }
        }
    }
    return layout;
}

BundleDetails read(const QUrl &url) {
    const RegularFile file(AABInspector::localPath(url));
    if (file.isNotRegular())
        throw AABInspectorError::notRegularFile(file.failure());
    if (!file.isOpen())
        throw AABInspectorError::unzipFailed(file.failure());
    const QString program = QString::fromLatin1(MemberExtractor::unzipProgram);
    const QString archive = QStringLiteral("/dev/fd/%1").arg(file.descriptor());
    const QString shown = url.toLocalFile();

    BundleDetails details;
    struct stat status {};
    if (::fstat(file.descriptor(), &status) == 0)
        details.size = qint64(status.st_size);

    // The listing (names and sizes, in the archive's order), then the small members wanted in
    // one output, which the tool writes in that same order and which the sizes split again;
    // then, for a signed bundle, every member in one pass.
    const QStringList listArguments{QStringLiteral("-v"), archive};
    const QList<ZipMember> entries = entriesOf(MemberExtractor::run(
        program, listArguments, archive, listingLimits, file.descriptor(), shown));
    // Two members of one name: which one a tool reads is anyone's guess.
    QSet<QString> seen;
    QByteArray names;
    for (const ZipMember &entry : entries) {
        if (seen.contains(entry.name))
            throw AABInspectorError::duplicateMember(entry.name);
        seen.insert(entry.name);
        names += entry.name.toUtf8() + '\n';
        if (entry.name == mappingMember)
            details.mapping = true;
        else if (entry.name.startsWith(symbolsFolder))
            details.nativeSymbols = true;
        else if (dexMember.match(entry.name).hasMatch())
            details.dexCode = true;
    }
    const ArchiveLayout layout = layoutOf(names);
    details.modules = layout.modules;
    details.abis = layout.abis;
    details.moduleSizes = sizesOf(layout.modules, entries);

    const QString manifestMember = QStringLiteral("base/manifest/AndroidManifest.xml");
    QSet<QString> manifestMembers;
    for (const QString &module : layout.modules)
        manifestMembers.insert(module + QStringLiteral("/manifest/AndroidManifest.xml"));
    QSet<QString> signatureMembers;
    if (!layout.jarManifest.isEmpty())
        signatureMembers.insert(layout.jarManifest);
    for (const ArchiveLayout::Signer &signer : layout.signers)
        signatureMembers += {signer.file, signer.block};
    QSet<QString> tooLarge;
    QList<ZipMember> wanted;
    qint64 total = 0;
    for (const ZipMember &entry : entries) {
        if (manifestMembers.contains(entry.name)) {
            if (entry.size > manifestLimits.maxOutput)
                throw AABInspectorError::manifestTooLarge(manifestLimits.maxOutput);
        } else if (!signatureMembers.contains(entry.name)) {
            continue;
        } else if (entry.size > JarSignature::maxSignatureMember) {
            tooLarge.insert(entry.name);
            continue;
        }
        wanted.append(entry);
        total += entry.size;
    }
    // No manifest: the inspection says what is wrong, as for any bundle.
    if (!seen.contains(manifestMember)) {
        (void)AABInspector::inspect(url);
        throw AABInspectorError::malformedManifest();
    }
    if (total > signatureLimits.maxOutput)
        throw AABInspectorError::unzipFailed(
            QCoreApplication::translate("BundleDetails", "signature de plus de %1 Mio")
                .arg(signatureLimits.maxOutput >> 20));
    QStringList extractArguments{QStringLiteral("-p"), archive};
    for (const ZipMember &entry : std::as_const(wanted))
        extractArguments.append(entry.name);
    // Each member's size was checked above: the output may not pass their sum.
    const MemberExtractor::Limits limits{total, signatureLimits.timeout};
    const QByteArray output = MemberExtractor::run(program, extractArguments, archive, limits,
                                                   file.descriptor(), shown);
    if (output.size() != total)
        throw AABInspectorError::unzipFailed(QCoreApplication::translate(
            "BundleDetails", "contenu différent de la liste des fichiers de l'archive"));
    QHash<QString, QByteArray> contents;
    qint64 at = 0;
    for (const ZipMember &entry : std::as_const(wanted)) {
        contents.insert(entry.name, output.mid(at, entry.size));
        at += entry.size;
    }
    const QByteArray manifest = contents.value(manifestMember);
    if (manifest.isEmpty())
        throw AABInspectorError::emptyManifest();
    details.info = AABInspector::infoFromManifest(manifest, url);
    details.manifest = manifestDetails(manifest);
    readModules(layout.modules, contents, details);

    NativeLibraryVisitor libraries(entries);
    const auto librariesAlone = [&] {
        // Names the tool could take as patterns: every member goes through the pass instead.
        const QList<ZipMember> members = libraries.members();
        const bool plain = std::all_of(members.cbegin(), members.cend(), [](const ZipMember &m) {
            return MemberStream::isPlainName(m.name);
        });
        if (members.isEmpty())
            return;
        if (plain && members.size() <= maxLibrariesNamed)
            MemberStream::visitSome(file.descriptor(), archive, shown, members, {&libraries});
        else
            MemberStream::visitAll(file.descriptor(), archive, shown, entries, {&libraries});
        details.nativeLibraries = libraries.libraries();
    };
    details.nativeLibraries = libraries.libraries();
    if (layout.signers.isEmpty()) {
        librariesAlone();
        return details;
    }

    QList<JarSignerFiles> signers;
    for (const ArchiveLayout::Signer &names : layout.signers) {
        JarSignerFiles signer;
        signer.file = names.file;
        signer.block = names.block;
        signer.tooLarge = tooLarge.contains(names.file) || tooLarge.contains(names.block);
        signer.signatureFile = contents.value(names.file);
        signer.blockBytes = contents.value(names.block);
        signers.append(signer);
    }
    std::optional<QByteArray> jarManifest;
    if (!layout.jarManifest.isEmpty() && !tooLarge.contains(layout.jarManifest))
        jarManifest = contents.value(layout.jarManifest);
    const JarSignature::Check check = JarSignature::check(jarManifest, signers);
    if (!check.holds) {
        details.signing = check.signing;
        librariesAlone();
        return details;
    }
    // One pass for both: the digests of every member and the libraries' first bytes.
    JarSignature::MemberDigests digests(*jarManifest);
    MemberStream::visitAll(file.descriptor(), archive, shown, entries, {&digests, &libraries});
    details.signing = JarSignature::completed(check, digests, entries);
    details.nativeLibraries = libraries.libraries();
    return details;
}

} // namespace BundleDetailsReader
