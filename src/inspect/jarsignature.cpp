#include "jarsignature.h"

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <QCoreApplication>
#include <memory>
#include <new>

namespace {

const QString manifestName = QStringLiteral("META-INF/MANIFEST.MF");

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

void copyCertificate(BundleSigning &into, const BundleSigning &from) {
    into.certSha256 = from.certSha256;
    into.certSha1 = from.certSha1;
    into.subject = from.subject;
    into.notAfter = from.notAfter;
    into.debugCertificate = from.debugCertificate;
}

// A name as the signature file lists it, as the archive names the member.
QString memberNameOf(QString name) {
    if (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    if (name.startsWith(u'/'))
        name.remove(0, 1);
    return name;
}

bool sameDigest(const evp_md_st *algorithm, QByteArrayView bytes, const QByteArray &expected) {
    const QByteArray digest = JarDigest::of(algorithm, bytes);
    return !digest.isEmpty() && digest == expected;
}

// One signer's signature file against the manifest, as jarsigner checks it: the digest of the
// whole manifest, or else of its main attributes and of each section the signature file lists.
// The names it covers go into `covered`; the reason it is broken, if it is.
std::optional<QString> checkSignatureFile(const JarManifest &signatureFile,
                                          const JarManifest &manifest, const QString &fileName,
                                          QSet<QString> &covered) {
    const JarManifest::Section &main = *signatureFile.main();
    bool wholeManifest = false;
    for (const auto &[name, value] : main.attributes) {
        if (const evp_md_st *algorithm = JarDigest::withSuffix(name, "-Digest-Manifest"))
            wholeManifest = wholeManifest ||
                            sameDigest(algorithm, manifest.bytes(), JarDigest::decoded(value));
    }
    QSet<QString> names;
    if (!wholeManifest) {
        for (const auto &[name, value] : main.attributes) {
            const evp_md_st *algorithm =
                JarDigest::withSuffix(name, "-Digest-Manifest-Main-Attributes");
            if (!algorithm)
                continue;
            if (!manifest.main() || !sameDigest(algorithm, manifest.withBlankLine(*manifest.main()),
                                                JarDigest::decoded(value)))
                return QCoreApplication::translate(
                           "JarSignature",
                           "%1 modifié après la signature, ses attributs principaux "
                           "diffèrent de leur empreinte dans %2")
                    .arg(manifestName, fileName);
        }
    }
    for (const JarManifest::Section &section : signatureFile.sections()) {
        if (wholeManifest) {
            names.insert(memberNameOf(section.name));
            continue;
        }
        const JarManifest::Section *listed = manifest.section(section.name);
        if (!listed)
            return QCoreApplication::translate("JarSignature", "%1 signe %2, absent de %3")
                .arg(fileName, section.name, manifestName);
        bool oneMatched = false;
        for (const auto &[name, value] : section.attributes) {
            const evp_md_st *algorithm = JarDigest::withSuffix(name, "-Digest");
            if (!algorithm)
                continue;
            const QByteArray expected = JarDigest::decoded(value);
            // Some old signing tools digested a section without the empty line that ends it.
            if (!sameDigest(algorithm, manifest.withBlankLine(*listed), expected) &&
                !sameDigest(algorithm, manifest.withoutBlankLine(*listed), expected))
                return QCoreApplication::translate(
                           "JarSignature",
                           "%1 modifié après la signature, la section de %2 diffère "
                           "de son empreinte dans %3")
                    .arg(manifestName, section.name, fileName);
            oneMatched = true;
        }
        if (oneMatched)
            names.insert(memberNameOf(section.name));
    }
    covered += names;
    return std::nullopt;
}

} // namespace

namespace JarSignature {

bool isSigningRelated(const QString &name) {
    const QString upper = name.toUpper();
    if (!upper.startsWith(QLatin1String("META-INF/")))
        return false;
    const QString rest = upper.mid(9);
    if (rest.contains(u'/'))
        return false;
    if (rest == QLatin1String("MANIFEST.MF"))
        return true;
    for (const char *extension : {".SF", ".RSA", ".DSA", ".EC"}) {
        if (rest.endsWith(QLatin1String(extension)))
            return true;
    }
    if (!rest.startsWith(QLatin1String("SIG-")))
        return false;
    // SIG-<name>, or with an extension of one to three letters or digits.
    const qsizetype dot = rest.lastIndexOf(u'.');
    if (dot < 0)
        return true;
    const QString extension = rest.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 3)
        return false;
    for (const QChar c : extension) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

BundleSigning signingOf(const QByteArray &block, const QByteArray &signatureFile) {
    BundleSigning signing;
    signing.isSigned = true;
    // Bytes after the DER block are left alone, as jarsigner leaves them.
    const auto *der = reinterpret_cast<const unsigned char *>(block.constData());
    const std::unique_ptr<PKCS7, decltype(&PKCS7_free)> pkcs7(
        d2i_PKCS7(nullptr, &der, long(block.size())), PKCS7_free);
    if (!pkcs7 || !PKCS7_type_is_signed(pkcs7.get())) {
        signing.problem =
            QCoreApplication::translate("JarSignature", "bloc de signature illisible");
        return signing;
    }
    STACK_OF(X509) *signers = PKCS7_get0_signers(pkcs7.get(), nullptr, 0);
    if (!signers || sk_X509_num(signers) < 1) {
        sk_X509_free(signers);
        signing.problem =
            QCoreApplication::translate("JarSignature", "aucun certificat de signataire");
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
        signing.problem = QCoreApplication::translate(
                              "JarSignature", "la signature ne correspond pas au fichier %1")
                              .arg(QStringLiteral(".SF"));
    return signing;
}

Check check(const std::optional<QByteArray> &manifest, const QList<JarSignerFiles> &signers) {
    Check result;
    result.signing.isSigned = !signers.isEmpty();
    if (signers.isEmpty())
        return result;
    const std::optional<JarManifest> listed =
        manifest ? std::optional<JarManifest>(JarManifest(*manifest)) : std::nullopt;
    // Why no signer counts (the first reason met), and the first broken signer.
    QString unread;
    QString broken;
    bool certificateShown = false;
    bool oneVerifies = false;
    for (const JarSignerFiles &signer : signers) {
        if (signer.tooLarge) {
            if (unread.isEmpty())
                unread = QCoreApplication::translate(
                             "JarSignature", "%1 ou %2 de plus de %3 Mo, illisible comme signature")
                             .arg(signer.file, signer.block)
                             .arg(maxSignatureMember / 1000000);
            continue;
        }
        const BundleSigning one = signingOf(signer.blockBytes, signer.signatureFile);
        if (one.certSha256.isEmpty()) {
            if (unread.isEmpty())
                unread = QStringLiteral("%1 illisible (%2)").arg(signer.block, one.problem);
            continue;
        }
        if (!certificateShown) {
            copyCertificate(result.signing, one);
            certificateShown = true;
        }
        const JarManifest signatureFile(signer.signatureFile);
        const std::optional<QByteArray> version =
            signatureFile.main() ? JarManifest::value(*signatureFile.main(), "Signature-Version")
                                 : std::nullopt;
        if (!version || version->compare("1.0", Qt::CaseInsensitive) != 0) {
            if (unread.isEmpty())
                unread =
                    QCoreApplication::translate("JarSignature", "%1 sans Signature-Version 1.0")
                        .arg(signer.file);
            continue;
        }
        if (!one.verified) {
            if (broken.isEmpty())
                broken = QCoreApplication::translate("JarSignature",
                                                     "la signature %1 ne correspond pas à %2")
                             .arg(signer.block, signer.file);
            continue;
        }
        if (!listed) {
            if (broken.isEmpty())
                broken = QCoreApplication::translate("JarSignature", "pas de %1").arg(manifestName);
            continue;
        }
        if (const std::optional<QString> reason =
                checkSignatureFile(signatureFile, *listed, signer.file, result.covered)) {
            if (broken.isEmpty())
                broken = *reason;
            continue;
        }
        if (!oneVerifies)
            copyCertificate(result.signing, one);
        oneVerifies = true;
    }
    if (!broken.isEmpty())
        result.signing.problem = broken;
    else if (!oneVerifies)
        result.signing.problem = unread;
    result.holds = broken.isEmpty() && oneVerifies;
    if (!result.holds)
        result.covered.clear();
    return result;
}

struct MemberDigests::Pending {
    QByteArray label; // "SHA-256", as the manifest names it
    QByteArray expected;
    EVP_MD_CTX *context = nullptr;
    ~Pending() { EVP_MD_CTX_free(context); }
};

MemberDigests::MemberDigests(const QByteArray &manifest)
    : m_manifest(manifest) {}

MemberDigests::~MemberDigests() {
    qDeleteAll(m_pending);
}

void MemberDigests::begin(const ZipMember &member) {
    qDeleteAll(m_pending);
    m_pending.clear();
    if (member.name.endsWith(u'/') || isSigningRelated(member.name))
        return;
    const JarManifest::Section *section = m_manifest.section(member.name);
    // Some tools wrote the names with a leading "./" or "/".
    if (!section)
        section = m_manifest.section(QStringLiteral("./") + member.name);
    if (!section)
        section = m_manifest.section(QStringLiteral("/") + member.name);
    if (!section)
        return;
    for (const auto &[name, value] : section->attributes) {
        const evp_md_st *algorithm = JarDigest::withSuffix(name, "-Digest");
        if (!algorithm)
            continue;
        auto *pending = new Pending;
        m_pending.append(pending);
        pending->label = name.left(name.size() - 7);
        pending->expected = JarDigest::decoded(value);
        pending->context = EVP_MD_CTX_new();
        if (!pending->context || EVP_DigestInit_ex(pending->context, algorithm, nullptr) != 1)
            throw std::bad_alloc();
    }
}

void MemberDigests::bytes(QByteArrayView piece) {
    for (Pending *pending : std::as_const(m_pending))
        EVP_DigestUpdate(pending->context, piece.data(), std::size_t(piece.size()));
}

void MemberDigests::end(const ZipMember &member) {
    if (m_pending.isEmpty())
        return;
    bool allEqual = true;
    for (const Pending *pending : std::as_const(m_pending)) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        const bool equal =
            EVP_DigestFinal_ex(pending->context, digest, &length) == 1 &&
            QByteArrayView(reinterpret_cast<const char *>(digest), length) == pending->expected;
        if (!equal && m_mismatch.isEmpty())
            m_mismatch = QCoreApplication::translate(
                             "JarSignature", "%1 modifié après la signature, son empreinte %2 "
                                             "diffère de celle de %3")
                             .arg(member.name, QString::fromLatin1(pending->label), manifestName);
        allEqual = allEqual && equal;
    }
    qDeleteAll(m_pending);
    m_pending.clear();
    if (allEqual)
        m_matched.insert(member.name);
}

BundleSigning completed(const Check &check, const MemberDigests &digests,
                        const QList<ZipMember> &members) {
    BundleSigning signing = check.signing;
    if (!check.holds)
        return signing;
    if (!digests.mismatch().isEmpty()) {
        signing.problem = digests.mismatch();
        return signing;
    }
    signing.verified = true;
    for (const ZipMember &member : members) {
        if (member.name.endsWith(u'/') || isSigningRelated(member.name))
            continue;
        if (!digests.matched().contains(member.name) || !check.covered.contains(member.name))
            signing.unsignedEntries.append(member.name);
    }
    return signing;
}

} // namespace JarSignature
