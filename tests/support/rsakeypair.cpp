#include "rsakeypair.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

} // namespace

RsaKeyPair RsaKeyPair::generate() {
    EVP_PKEY *key = EVP_RSA_gen(2048);
    const std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PKCS8PrivateKey(priv.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub.get(), key);
    EVP_PKEY_free(key);
    return {bioText(priv.get()), bioText(pub.get())};
}

QByteArray RsaKeyPair::serviceAccountKey(const QString &clientEmail) const {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("type"), QStringLiteral("service_account")},
                           {QStringLiteral("project_id"), QStringLiteral("vantrove-ci")},
                           {QStringLiteral("private_key_id"), QStringLiteral("4f1c2b9a7d0e3f5a")},
                           {QStringLiteral("private_key"), QString::fromLatin1(privatePem)},
                           {QStringLiteral("client_email"), clientEmail},
                           {QStringLiteral("token_uri"),
                            QStringLiteral("https://oauth2.googleapis.com/token")}})
        .toJson();
}
