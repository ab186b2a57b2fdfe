#include "releasesignature.h"
#include "updater.h"

#include <QtGlobal>
#include <memory>
#include <openssl/evp.h>

#ifndef VANTROVE_DEFAULT_UPDATE_PUBLIC_KEY
#define VANTROVE_DEFAULT_UPDATE_PUBLIC_KEY ""
#endif

namespace Updater {

namespace {

constexpr int publicKeySize = 32;
constexpr int signatureSize = 64;

// Strict base64: a text with anything else in it is not taken for a key or a signature.
std::optional<QByteArray> fromBase64(const QString &text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.trimmed().isEmpty())
        return std::nullopt;
    return *decoded;
}

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray releaseMessage(const QString &version, const QByteArray &sha256Hex) {
    return "vantrove-release-v1\nversion=" + version.toUtf8() + "\nsha256=" + sha256Hex.toLower() +
           "\n";
}

QString releasePublicKey() {
    if (qEnvironmentVariableIsSet("VANTROVE_UPDATE_PUBLIC_KEY"))
        return qEnvironmentVariable("VANTROVE_UPDATE_PUBLIC_KEY");
    return QString::fromUtf8(VANTROVE_DEFAULT_UPDATE_PUBLIC_KEY);
}

void verifyRelease(const QString &version, const QByteArray &sha256Hex,
                   const std::optional<QString> &signatureBase64, const QString &publicKeyBase64) {
    if (publicKeyBase64.trimmed().isEmpty())
        throw UpdaterError::noPublicKey();
    const std::optional<QByteArray> rawKey = fromBase64(publicKeyBase64);
    if (!rawKey || rawKey->size() != publicKeySize)
        throw UpdaterError::invalidPublicKey();
    if (!signatureBase64 || signatureBase64->trimmed().isEmpty())
        throw UpdaterError::missingSignature();
    const std::optional<QByteArray> signature = fromBase64(*signatureBase64);
    if (!signature || signature->size() != signatureSize)
        throw UpdaterError::badSignature();

    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(rawKey->constData()),
        size_t(rawKey->size())));
    if (!key)
        throw UpdaterError::invalidPublicKey();
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw UpdaterError::badSignature();
    const QByteArray message = releaseMessage(version, sha256Hex);
    const int verified = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature->constData()),
        size_t(signature->size()), reinterpret_cast<const unsigned char *>(message.constData()),
        size_t(message.size()));
    if (verified != 1)
        throw UpdaterError::badSignature();
}

} // namespace Updater
