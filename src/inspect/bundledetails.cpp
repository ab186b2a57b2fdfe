#include "bundledetails.h"

#include "aabinspector.h"
#include "manifestreader.h"
#include "memberextractor.h"
#include "memberstream.h"
#include "protoreader.h"

#include "regularfile.h"
#include "utf8.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr qint64 lengthDelimited = 2;
constexpr qint64 varintType = 0;

// Field numbers of aapt2's resource schema read here, beyond those of ManifestReader::Fields.
namespace Fields {
constexpr qint64 elementName = 3;
constexpr qint64 elementChild = 5;
constexpr qint64 attributeResourceId = 5;
constexpr qint64 primitiveBoolean = 8;
} // namespace Fields

// The framework's attribute ids, which identify an attribute whose name was stripped.
namespace ResourceIds {
constexpr quint64 name = 0x01010003;
constexpr quint64 debuggable = 0x0101000f;
constexpr quint64 minSdkVersion = 0x0101020c;
constexpr quint64 targetSdkVersion = 0x01010270;
} // namespace ResourceIds

struct Attribute {
    QString name;
    quint64 resourceId = 0;
    std::optional<QString> text;
    std::optional<qint64> integer;
    std::optional<bool> boolean;

    [[nodiscard]] bool is(const char *wanted, quint64 id) const {
        return resourceId == id || name == QLatin1String(wanted);
    }
    [[nodiscard]] std::optional<qint64> number() const {
        if (text && !text->isEmpty())
            return ManifestReader::decimalInt64(*text);
        return integer;
    }
    [[nodiscard]] bool isTrue() const {
        if (text && !text->isEmpty())
            return *text == QLatin1String("true");
        return boolean.value_or(false) || integer.value_or(0) != 0;
    }
};

void readPrimitive(const QByteArray &item, Attribute &attribute) {
    const std::optional<QByteArray> primitive =
        ProtoReader::firstPayload(item, ManifestReader::Fields::itemPrimitive);
    if (!primitive)
        return;
    ProtoReader reader(*primitive);
    while (const auto field = reader.skim()) {
        if (field->wireType != varintType)
            continue;
        if (field->number == Fields::primitiveBoolean) {
            attribute.boolean = *field->varint != 0;
        } else if (field->number == ManifestReader::Fields::primitiveIntDecimal ||
                   field->number == ManifestReader::Fields::primitiveIntHexadecimal) {
            // A negative 32-bit value arrives sign-extended to 64 bits: no SDK level is negative.
            if (*field->varint <= quint64(std::numeric_limits<qint64>::max()))
                attribute.integer = qint64(*field->varint);
        }
    }
}

Attribute readAttribute(const QByteArray &message) {
    namespace Common = ManifestReader::Fields;
    Attribute attribute;
    bool named = false;
    bool valued = false;
    bool compiled = false;
    ProtoReader reader(message);
    while (const auto field = reader.skim()) {
        if (field->number == Fields::attributeResourceId && field->wireType == varintType) {
            attribute.resourceId = *field->varint;
            continue;
        }
        if (field->wireType != lengthDelimited)
            continue;
        if (field->number == Common::attributeName && !named) {
            named = true;
            attribute.name = strictUtf8(reader.payload(*field)).value_or(QString());
        } else if (field->number == Common::attributeValue && !valued) {
            valued = true;
            attribute.text = strictUtf8(reader.payload(*field));
        } else if (field->number == Common::attributeCompiledItem && !compiled) {
            compiled = true;
            readPrimitive(reader.payload(*field), attribute);
        }
    }
    return attribute;
}

// Calls `visit(name, attributes)` for each element directly under the root element.
template <typename Visit>
void forEachChild(const QByteArray &root, Visit visit) {
    ProtoReader reader(root);
    while (const auto field = reader.skim()) {
        if (field->number != Fields::elementChild || field->wireType != lengthDelimited)
            continue;
        const std::optional<QByteArray> element =
            ProtoReader::firstPayload(reader.payload(*field), ManifestReader::Fields::nodeElement);
        if (!element)
            continue;
        QString name;
        QList<Attribute> attributes;
        ProtoReader inner(*element);
        while (const auto part = inner.skim()) {
            if (part->wireType != lengthDelimited)
                continue;
            if (part->number == Fields::elementName && name.isEmpty())
                name = strictUtf8(inner.payload(*part)).value_or(QString());
            else if (part->number == ManifestReader::Fields::elementAttribute)
                attributes.append(readAttribute(inner.payload(*part)));
        }
        visit(name, attributes);
    }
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

QList<ZipMember> entriesOf(const QByteArray &listing) {
    // "     1979  1981-01-01 01:01   base/manifest/AndroidManifest.xml"; the header and the
    // totals line do not have this form.
    static const QRegularExpression line(
        QStringLiteral("^\\s*(\\d{1,18})\\s+\\d[\\d-]+\\d\\s+\\d\\d:\\d\\d   (.+)$"));
    QList<ZipMember> entries;
    for (const QByteArray &text : listing.split('\n')) {
        const auto match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            entries.append({match.captured(2), match.captured(1).toLongLong()});
    }
    return entries;
}

} // namespace

namespace BundleDetailsReader {

ManifestDetails manifestDetails(const QByteArray &manifest) {
    const std::optional<QByteArray> root =
        ProtoReader::firstPayload(manifest, ManifestReader::Fields::nodeElement);
    if (!root)
        throw AABInspectorError::malformedManifest();
    ManifestDetails details;
    bool targetDeclared = false;
    forEachChild(*root, [&details, &targetDeclared](const QString &element,
                                                    const QList<Attribute> &attributes) {
        for (const Attribute &attribute : attributes) {
            if (element == QLatin1String("uses-sdk")) {
                if (attribute.is("minSdkVersion", ResourceIds::minSdkVersion))
                    details.minSdk = attribute.number();
                else if (attribute.is("targetSdkVersion", ResourceIds::targetSdkVersion)) {
                    targetDeclared = true;
                    details.targetSdk = attribute.number();
                }
            } else if (element == QLatin1String("application")) {
                if (attribute.is("debuggable", ResourceIds::debuggable))
                    details.debuggable = attribute.isTrue();
            } else if (element == QLatin1String("uses-permission") ||
                       element == QLatin1String("uses-permission-sdk-23")) {
                if (attribute.is("name", ResourceIds::name) && attribute.text &&
                    !attribute.text->isEmpty() && !details.permissions.contains(*attribute.text))
                    details.permissions.append(*attribute.text);
            }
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
    const QStringList listArguments{QStringLiteral("-l"), archive};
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
    }
    const ArchiveLayout layout = layoutOf(names);
    details.modules = layout.modules;
    details.abis = layout.abis;

    const QString manifestMember = QStringLiteral("base/manifest/AndroidManifest.xml");
    QSet<QString> signatureMembers;
    if (!layout.jarManifest.isEmpty())
        signatureMembers.insert(layout.jarManifest);
    for (const ArchiveLayout::Signer &signer : layout.signers)
        signatureMembers += {signer.file, signer.block};
    QSet<QString> tooLarge;
    QList<ZipMember> wanted;
    qint64 total = 0;
    for (const ZipMember &entry : entries) {
        if (entry.name == manifestMember) {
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
            QStringLiteral("signature de plus de %1 Mio").arg(signatureLimits.maxOutput >> 20));
    QStringList extractArguments{QStringLiteral("-p"), archive};
    for (const ZipMember &entry : std::as_const(wanted))
        extractArguments.append(entry.name);
    // Each member's size was checked above: the output may not pass their sum.
    const MemberExtractor::Limits limits{total, signatureLimits.timeout};
    const QByteArray output = MemberExtractor::run(program, extractArguments, archive, limits,
                                                   file.descriptor(), shown);
    if (output.size() != total)
        throw AABInspectorError::unzipFailed(
            QStringLiteral("contenu différent de la liste des fichiers de l'archive"));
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
    if (layout.signers.isEmpty())
        return details;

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
        return details;
    }
    JarSignature::MemberDigests digests(*jarManifest);
    MemberStream::visitAll(file.descriptor(), archive, shown, entries, {&digests});
    details.signing = JarSignature::completed(check, digests, entries);
    return details;
}

} // namespace BundleDetailsReader
