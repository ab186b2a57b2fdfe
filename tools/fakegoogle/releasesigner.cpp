#include "releasesigner.h"

#include "releasesignature.h"

#include <QCryptographicHash>
#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>

ReleaseSigner::ReleaseSigner() {
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &m_key);
    EVP_PKEY_CTX_free(context);
}

ReleaseSigner::ReleaseSigner(const QString &privateKeyPemFile) {
    QFile file(privateKeyPemFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    m_key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (m_key && EVP_PKEY_get_id(m_key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(m_key);
        m_key = nullptr;
    }
}

ReleaseSigner::~ReleaseSigner() {
    EVP_PKEY_free(m_key);
}

QString ReleaseSigner::publicKeyBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (!m_key || EVP_PKEY_get_raw_public_key(m_key, raw, &size) != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(raw), qsizetype(size)).toBase64());
}

QByteArray ReleaseSigner::privateKeyPem() const {
    if (!m_key)
        return {};
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, qsizetype(size));
    }
    BIO_free(bio);
    return pem;
}

QString ReleaseSigner::sign(const QString &version, const QByteArray &sha256Hex) const {
    if (!m_key)
        return {};
    const QByteArray message = Updater::releaseMessage(version, sha256Hex);
    unsigned char signature[64];
    size_t size = sizeof signature;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1 &&
                    EVP_DigestSign(context, signature, &size,
                                   reinterpret_cast<const unsigned char *>(message.constData()),
                                   size_t(message.size())) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(signature), qsizetype(size)).toBase64());
}

QString ReleaseSigner::signFile(const QString &version, const QString &path) const {
    const QByteArray digest = sha256OfFile(path);
    return digest.isEmpty() ? QString() : sign(version, digest);
}

QByteArray ReleaseSigner::sha256OfFile(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}
