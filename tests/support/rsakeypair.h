#pragma once

#include <QByteArray>
#include <QString>

// A fresh RSA 2048 key pair from libcrypto, like the ones of Google's service accounts: the
// private key in PKCS #8 PEM, as a key file holds it, and the public key in PEM for the fake
// to check signatures with.
struct RsaKeyPair {
    QByteArray privatePem;
    QByteArray publicPem;

    [[nodiscard]] static RsaKeyPair generate();
    // A service account's key file holding this private key, with the fields the program reads.
    [[nodiscard]] QByteArray serviceAccountKey(const QString &clientEmail) const;
};
