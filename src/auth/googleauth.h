#pragma once

#include "error.h"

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
    };

    static GoogleAuthError listenerFailed(const QString &detail);
    static GoogleAuthError oauthError(const QString &detail);
    static GoogleAuthError badTokenResponse(const QString &detail);
    static GoogleAuthError notSignedIn();
    static GoogleAuthError credentialStore();
    static GoogleAuthError notConfigured();

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    GoogleAuthError(Kind kind, QString description);
    Kind m_kind;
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
    // One token request per call; nothing is cached.
    [[nodiscard]] QCoro::Task<QString> accessToken() const;

private:
    GoogleAuth() = default;
};
