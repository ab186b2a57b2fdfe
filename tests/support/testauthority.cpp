#include "testauthority.h"

#include <QFile>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

constexpr long day = 24 * 60 * 60;

EVP_PKEY *newKey() {
    return EVP_EC_gen("P-256");
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for the key, named cn, valid from notBefore to notAfter (seconds from now),
// signed by signerKey; its issuer name is the issuer's subject (its own when issuer is null).
X509 *makeCertificate(EVP_PKEY *key, const char *cn, long notBefore, long notAfter, int serial,
                      X509 *issuer, EVP_PKEY *signerKey, bool authority, const char *names) {
    X509 *cert = X509_new();
    X509_set_version(cert, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert), notAfter);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn),
                               -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509 *extensionIssuer = issuer ? issuer : cert;
    bool ok = true;
    if (authority) {
        ok = ok && addExtension(cert, extensionIssuer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(cert, extensionIssuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        ok = ok && addExtension(cert, extensionIssuer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && addExtension(cert, extensionIssuer, NID_basic_constraints, "CA:FALSE");
        ok = ok && addExtension(cert, extensionIssuer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(cert, extensionIssuer, NID_subject_alt_name, names);
        if (issuer)
            ok = ok && addExtension(cert, extensionIssuer, NID_authority_key_identifier,
                                    "keyid:always");
    }
    if (!ok || X509_sign(cert, signerKey, EVP_sha256()) <= 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

bool writeCertificate(const QString &path, X509 *cert) {
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio)
        return false;
    const bool ok = PEM_write_bio_X509(bio, cert) == 1;
    BIO_free(bio);
    return ok;
}

bool writeKey(const QString &path, EVP_PKEY *key) {
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio)
        return false;
    const bool ok =
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(bio);
    return ok;
}

} // namespace

TestAuthority::TestAuthority()
    : m_dir(std::make_unique<QTemporaryDir>()) {
    if (!m_dir->isValid())
        return;
    EVP_PKEY *key = newKey();
    X509 *cert = key ? makeCertificate(key, "Vantrove Test Authority", -day, 30 * day, m_serial++,
                                       nullptr, key, true, nullptr)
                     : nullptr;
    const QString path = m_dir->filePath(QStringLiteral("authority.pem"));
    if (!cert || !writeCertificate(path, cert)) {
        X509_free(cert);
        EVP_PKEY_free(key);
        return;
    }
    m_key = key;
    m_cert = cert;
    m_caPath = path;
}

TestAuthority::~TestAuthority() {
    X509_free(static_cast<X509 *>(m_cert));
    EVP_PKEY_free(static_cast<EVP_PKEY *>(m_key));
}

TestAuthority::Issued TestAuthority::issue(Flaw flaw) {
    if (!isValid())
        return {};
    EVP_PKEY *key = newKey();
    if (!key)
        return {};
    auto *authorityCert = static_cast<X509 *>(m_cert);
    auto *authorityKey = static_cast<EVP_PKEY *>(m_key);
    const bool selfSigned = flaw == Flaw::selfSigned;
    const long notBefore = flaw == Flaw::expired ? -30 * day : -day;
    const long notAfter = flaw == Flaw::expired ? -day : 30 * day;
    const char *names = flaw == Flaw::wrongName ? "DNS:elsewhere.invalid"
                                                : "DNS:localhost,IP:127.0.0.1,IP:::1";
    const int serial = m_serial++;
    X509 *cert = makeCertificate(key, flaw == Flaw::wrongName ? "elsewhere.invalid" : "localhost",
                                 notBefore, notAfter, serial, selfSigned ? nullptr : authorityCert,
                                 selfSigned ? key : authorityKey, false, names);
    Issued issued;
    const QString stem = m_dir->filePath(QStringLiteral("server-%1").arg(serial));
    if (cert && writeCertificate(stem + QStringLiteral(".pem"), cert) &&
        writeKey(stem + QStringLiteral(".key"), key)) {
        issued.certificatePath = stem + QStringLiteral(".pem");
        issued.keyPath = stem + QStringLiteral(".key");
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return issued;
}
