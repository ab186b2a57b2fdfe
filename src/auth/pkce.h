#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The exact text formats of the OAuth sign-in: PKCE values (RFC 7636, S256) and the body of
// an application/x-www-form-urlencoded request.
namespace PKCE {

// Unpadded base64url text of n fresh bytes from the system's secure random source.
[[nodiscard]] QString randomURLSafe(int n);

// S256 code challenge: unpadded base64url of the SHA-256 digest of the verifier's UTF-8 bytes.
[[nodiscard]] QString challenge(const QString &verifier);

// Form body: key=value pairs joined with "&". Keys are written unchanged; a value keeps its
// Unicode letters, marks and digits and "-._~" and escapes everything else as upper-case %XX
// of its UTF-8 bytes (a space is %20, never "+").
[[nodiscard]] QByteArray encodeForm(const QList<QPair<QString, QString>> &form);
[[nodiscard]] QString encodeFormValue(const QString &value);

} // namespace PKCE
