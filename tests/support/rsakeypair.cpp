#include "rsakeypair.h"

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
