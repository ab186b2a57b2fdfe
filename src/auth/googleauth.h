#pragma once

#include "error.h"

#include "retry.h"

#include <QCoro/QCoroTask>
#include <QString>

class GoogleAuthError : public Error {
public:
    enum class Kind {
        listenerFailed,   // "Serveur local impossible (<detail>)"
        oauthError,       // "Autorisation refusée ou invalide (<detail>)"
        badTokenResponse, // "Réponse du serveur de tokens invalide (<detail>)"
        notSignedIn,      // "Non connecté à Google"
        credentialStore,  // the refresh token could not be kept in the credential store
        notConfigured,    // no OAuth client identifier configured
        grantRevoked,     // the stored sign-in expired or was revoked: sign in again
    };

    static GoogleAuthError listenerFailed(const QString &detail);
    static GoogleAuthError oauthError(const QString &detail);
    static GoogleAuthError badTokenResponse(const QString &detail);
    static GoogleAuthError notSignedIn();
    static GoogleAuthError credentialStore();
    static GoogleAuthError notConfigured();
    // Google's own words kept for a tooltip.
    static GoogleAuthError grantRevoked(const QString &googleMessage);

    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    GoogleAuthError(Kind kind, QString description, QString googleMessage = {});
    Kind m_kind;
    QString m_googleMessage;
};

// Google sign-in (OAuth 2.0 for installed applications, PKCE S256, loopback redirect) and
// fresh access tokens from the stored refresh token.
class GoogleAuth {
public:
    [[nodiscard]] static GoogleAuth &shared();

    const QString refreshAccount = QStringLiteral("google.refreshToken");
    const QString emailAccount = QStringLiteral("google.email");

    // Opens the browser, waits for the redirect, exchanges the code, stores the tokens.
    [[nodiscard]] QCoro::Task<void> signIn() const;
    // One token request per call; nothing is cached. A dropped connection, a 5xx or a 429 is
    // tried again under refreshRetry; an expired or revoked sign-in is grantRevoked.
    [[nodiscard]] QCoro::Task<QString> accessToken() const;

    RetryPolicy refreshRetry{std::chrono::milliseconds(1000), std::chrono::milliseconds(8000),
                             std::chrono::milliseconds(30000)};

private:
    GoogleAuth() = default;
};
