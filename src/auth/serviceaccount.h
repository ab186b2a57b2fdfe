#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

// Google service-account keys (the JSON file the Cloud console downloads for a service account)
// turned into access tokens for the Android Publisher API with the OAuth 2.0 JWT bearer grant
// (RFC 7523): an assertion signed RS256 with the key's private half, exchanged at the token
// endpoint. This is how scripts and CI publish without a browser or a credential store.
//
// The private key is a secret: no text of this namespace (errors included) ever holds it, and
// nothing here prints, logs or stores it.
namespace ServiceAccount {

class ServiceAccountError : public Error {
public:
    enum class Kind {
        unreadableFile,    // cannot be opened or read, or too large to be a key
        notJson,           // not a JSON object
        oauthClient,       // an OAuth client file ("installed" or "web"), not a key
        notServiceAccount, // a JSON object of another kind
        incomplete,        // client_email or private_key missing or empty
        badPrivateKey,     // private_key is not an RSA private key in PEM
        signingFailed,     // libcrypto refused to sign
    };

    [[nodiscard]] Kind kind() const { return m_kind; }

    ServiceAccountError(Kind kind, QString description);

private:
    Kind m_kind;
};

// What a key file holds that the grant needs.
struct Key {
    QString clientEmail;      // the assertion's issuer
    QString privateKeyId;     // the assertion header's "kid"; may be empty
    QString tokenUri;         // as written in the file (not used as an address, see accessToken)
    QByteArray privateKeyPem; // secret
};

// A real key is about 2.3 KB; anything much larger is not one and is not read.
inline constexpr qint64 maxKeyFileSize = 64 * 1024;

// The scope asked for: the Android Publisher API only.
[[nodiscard]] QString scope();

// Reads a key from JSON text. fileName only names the file in error texts. Checks that the
// private key reads as RSA, so that a broken key is reported before any request.
// Throws ServiceAccountError.
[[nodiscard]] Key parseKey(const QByteArray &json, const QString &fileName);

// Reads and parses a key file (at most maxKeyFileSize bytes), blocking: call it off the
// interface thread. Throws ServiceAccountError.
[[nodiscard]] Key readKeyFile(const QString &path);

// The signed assertion "header.claims.signature" (base64url, unpadded): iss = client e-mail,
// scope = scope(), aud = audience, iat = issuedAt, exp = issuedAt + 1 hour (Google's maximum).
// Throws ServiceAccountError (badPrivateKey, signingFailed).
[[nodiscard]] QByteArray signedAssertion(const Key &key, const QString &audience,
                                         const QDateTime &issuedAt);

// A fresh access token: reads and signs on a worker thread, then posts the grant from the
// calling thread's event loop with the shared HTTP client. The assertion goes to the configured
// token endpoint (Settings::googleTokenUrl()) and names that endpoint as its audience; the key
// file's token_uri never chooses where a signed assertion is sent.
// Throws ServiceAccountError; GoogleAuthError (oauthError for an unusable endpoint address,
// badTokenResponse for a refusal or an answer without access token); the HTTP client's errors.
[[nodiscard]] QCoro::Task<QString> accessToken(QString keyFilePath);
[[nodiscard]] QCoro::Task<QString> accessToken(Key key);

} // namespace ServiceAccount
