#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The Google OAuth client the sign-in uses: a client of the "Desktop app" kind, which the user
// creates in the Google Cloud console. Where it comes from, first found wins:
//   1. the environment (VANTROVE_GOOGLE_CLIENT_ID, VANTROVE_GOOGLE_CLIENT_SECRET);
//   2. the client brought from the window: its identifier in
//      $XDG_CONFIG_HOME/Vantrove/oauth-client.json, its secret in the credential store beside
//      the refresh token;
//   3. the compiled-in default.
//
// The secret never goes to a file of ours, and no error text of this namespace repeats it.
namespace OAuthClient {

class OAuthClientError : public Error {
public:
    enum class Kind {
        unreadableFile, // missing, not a regular file, not readable, or too large
        notJson,        // not a JSON object
        webClient,      // a client of the "Web application" kind
        serviceAccount, // a service-account key
        notOAuthClient, // a JSON object of another kind
        incomplete,     // identifier or secret missing or empty
        invalidText,    // an identifier or secret typed in that cannot be one
        notSaved,       // the identifier file could not be written or removed
    };

    OAuthClientError(Kind kind, QString description);
    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct Client {
    QString id;
    QString secret;
};

enum class Source { none, environment, imported, builtIn };

// The client in use, without its secret (reading it is not needed to say which one it is).
struct Current {
    Source source = Source::none;
    QString id;
};

// The credential store's account holding the imported client's secret.
inline const QString secretAccount = QStringLiteral("google.clientSecret");

// Google's client file is about 400 bytes; a file larger than this is not one and is not read
// further.
inline constexpr qint64 maxClientFileSize = 64 * 1024;

// Reads the text of Google's client_secret_….json (object "installed" with client_id and
// client_secret). fileName only names the file in error texts. The file's auth_uri and
// token_uri are not used: the configured endpoints are, so that a file never chooses where the
// secret is sent. Throws OAuthClientError.
[[nodiscard]] Client parseClientFile(const QByteArray &json, const QString &fileName);

// An identifier and secret typed or pasted in: trimmed, and refused (OAuthClientError) when
// empty or holding spaces or control characters.
[[nodiscard]] Client fromText(const QString &id, const QString &secret);

// Reads and parses a client file on a worker thread: only a regular file is opened (a pipe or
// a device is refused, nothing waits on it) and at most maxClientFileSize + 1 bytes are read.
// Throws OAuthClientError.
[[nodiscard]] QCoro::Task<Client> readClientFile(QString path);

// Keeps the client: the secret in the credential store, then the identifier file, written
// atomically. All or nothing: on a failure the previous client (identifier and secret) is
// put back. Throws OAuthClientError (notSaved) or KeychainError.
[[nodiscard]] QCoro::Task<> store(Client client);

// Removes the imported client: the identifier file, then the secret. No such client is no
// error. Throws OAuthClientError (notSaved) or KeychainError.
[[nodiscard]] QCoro::Task<> forget();

// Which client is used now, by the order above. Reads the identifier file on a worker thread;
// never touches the credential store.
[[nodiscard]] QCoro::Task<Current> current();

// The client to sign in with, secret included; absent when none has an identifier. Waits for
// the credential store only when the imported client is the one used.
[[nodiscard]] QCoro::Task<std::optional<Client>> configured();

} // namespace OAuthClient
