#include "bundledetails.h"

#include "aabinspector.h"
#include "manifestreader.h"
#include "memberextractor.h"
#include "protoreader.h"

#include "regularfile.h"
#include "utf8.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <memory>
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

// Upper-case hex bytes joined by colons, as keytool prints a fingerprint.
QString fingerprint(X509 *certificate, const EVP_MD *digest) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, digest, bytes, &length) != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), int(length)).toHex(':').toUpper());
}

QString subjectOf(X509 *certificate) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out)
        return {};
    // RFC 2253 order (most specific first, as keytool shows it), ", " between the parts, and
    // text that is not ASCII kept as UTF-8 rather than escaped.
    const unsigned long flags =
        (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC;
    if (X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, flags) < 0)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return QString::fromUtf8(data, int(size));
}

bool isDebugSubject(X509 *certificate) {
    X509_NAME *name = X509_get_subject_name(certificate);
    int index = -1;
    while ((index = X509_NAME_get_index_by_NID(name, NID_commonName, index)) >= 0) {
        ASN1_STRING *value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char *text = nullptr;
        const int length = ASN1_STRING_to_UTF8(&text, value);
        if (length < 0)
            continue;
        const QString common = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
        OPENSSL_free(text);
        if (common == QLatin1String("Android Debug"))
            return true;
    }
    return false;
}

QDateTime notAfterOf(X509 *certificate) {
    struct tm time {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &time) != 1)
        return {};
    return QDateTime(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
                     QTime(time.tm_hour, time.tm_min, time.tm_sec), Qt::UTC);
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

// One member of `unzip -l`'s listing: its uncompressed size and name.
struct Entry {
    qint64 size = 0;
    QString name;
};

QList<Entry> entriesOf(const QByteArray &listing) {
    // "     1979  1981-01-01 01:01   base/manifest/AndroidManifest.xml"; the header and the
    // totals line do not have this form.
    static const QRegularExpression line(
        QStringLiteral("^\\s*(\\d{1,18})\\s+\\d[\\d-]+\\d\\s+\\d\\d:\\d\\d   (.+)$"));
    QList<Entry> entries;
    for (const QByteArray &text : listing.split('\n')) {
        const auto match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            entries.append({match.captured(1).toLongLong(), match.captured(2)});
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
    // The first block (by name) whose signature file is there too.
    for (const QString &block : std::as_const(blocks)) {
        const QString stem = block.left(block.lastIndexOf(QLatin1Char('.')));
        for (const QString &file : std::as_const(files)) {
            if (file.left(file.lastIndexOf(QLatin1Char('.'))) == stem) {
                layout.signatureBlock = block;
                layout.signatureFile = file;
                return layout;
            }
        }
    }
    return layout;
}

BundleSigning signingOf(const QByteArray &block, const QByteArray &signatureFile) {
    BundleSigning signing;
    signing.isSigned = true;
    const auto *der = reinterpret_cast<const unsigned char *>(block.constData());
    const std::unique_ptr<PKCS7, decltype(&PKCS7_free)> pkcs7(
        d2i_PKCS7(nullptr, &der, long(block.size())), PKCS7_free);
    if (!pkcs7 || !PKCS7_type_is_signed(pkcs7.get())) {
        signing.problem = QStringLiteral("bloc de signature illisible");
        return signing;
    }
    STACK_OF(X509) *signers = PKCS7_get0_signers(pkcs7.get(), nullptr, 0);
    if (!signers || sk_X509_num(signers) < 1) {
        sk_X509_free(signers);
        signing.problem = QStringLiteral("aucun certificat de signataire");
        return signing;
    }
    X509 *certificate = sk_X509_value(signers, 0);
    signing.certSha256 = fingerprint(certificate, EVP_sha256());
    signing.certSha1 = fingerprint(certificate, EVP_sha1());
    signing.subject = subjectOf(certificate);
    signing.notAfter = notAfterOf(certificate);
    signing.debugCertificate = isDebugSubject(certificate);
    sk_X509_free(signers);

    const std::unique_ptr<BIO, decltype(&BIO_free)> content(
        BIO_new_mem_buf(signatureFile.constData(), int(signatureFile.size())), BIO_free);
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                         X509_STORE_free);
    // NOVERIFY: an upload key's certificate is its own authority; what matters is that the
    // block signs this signature file with the key of that certificate.
    signing.verified = content && store &&
                       PKCS7_verify(pkcs7.get(), nullptr, store.get(), content.get(), nullptr,
                                    PKCS7_NOVERIFY | PKCS7_BINARY) == 1;
    if (!signing.verified)
        signing.problem = QStringLiteral("la signature ne correspond pas au fichier %1")
                              .arg(QStringLiteral(".SF"));
    return signing;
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

    // Two runs of the tool: the listing (names and sizes, in the archive's order), then the
    // members wanted in one output, which the tool writes in that same order and which the
    // sizes split again.
    const QStringList listArguments{QStringLiteral("-l"), archive};
    const QList<Entry> entries = entriesOf(MemberExtractor::run(
        program, listArguments, archive, listingLimits, file.descriptor(), shown));
    QByteArray names;
    for (const Entry &entry : entries)
        names += entry.name.toUtf8() + '\n';
    const ArchiveLayout layout = layoutOf(names);
    details.modules = layout.modules;
    details.abis = layout.abis;

    const QString manifestMember = QStringLiteral("base/manifest/AndroidManifest.xml");
    QList<Entry> wanted;
    qint64 total = 0;
    for (const Entry &entry : entries) {
        if (entry.name == manifestMember || entry.name == layout.signatureFile ||
            entry.name == layout.signatureBlock) {
            wanted.append(entry);
            total += entry.size;
        }
    }
    // No manifest (or it is listed twice): the inspection says what is wrong, as for any bundle.
    if (std::count_if(wanted.cbegin(), wanted.cend(),
                      [&](const Entry &entry) { return entry.name == manifestMember; }) != 1) {
        (void)AABInspector::inspect(url);
        throw AABInspectorError::malformedManifest();
    }
    for (const Entry &entry : std::as_const(wanted)) {
        if (entry.name == manifestMember && entry.size > manifestLimits.maxOutput)
            throw AABInspectorError::manifestTooLarge(manifestLimits.maxOutput);
        if (entry.size > signatureLimits.maxOutput)
            throw AABInspectorError::unzipFailed(
                QStringLiteral("signature de plus de %1 Mio").arg(signatureLimits.maxOutput >> 20));
    }
    QStringList extractArguments{QStringLiteral("-p"), archive};
    for (const Entry &entry : std::as_const(wanted))
        extractArguments.append(entry.name);
    // Each member's size was checked above: the output may not pass their sum.
    const MemberExtractor::Limits limits{total, signatureLimits.timeout};
    const QByteArray output = MemberExtractor::run(program, extractArguments, archive, limits,
                                                   file.descriptor(), shown);
    if (output.size() != total)
        throw AABInspectorError::unzipFailed(
            QStringLiteral("contenu différent de la liste des fichiers de l'archive"));
    QByteArray manifest;
    QByteArray signatureFile;
    QByteArray block;
    qint64 at = 0;
    for (const Entry &entry : std::as_const(wanted)) {
        const QByteArray content = output.mid(at, entry.size);
        at += entry.size;
        if (entry.name == manifestMember)
            manifest = content;
        else if (entry.name == layout.signatureFile)
            signatureFile = content;
        else
            block = content;
    }
    if (manifest.isEmpty())
        throw AABInspectorError::emptyManifest();
    details.info = AABInspector::infoFromManifest(manifest, url);
    details.manifest = manifestDetails(manifest);
    if (!layout.signatureBlock.isEmpty())
        details.signing = signingOf(block, signatureFile);
    return details;
}

} // namespace BundleDetailsReader
