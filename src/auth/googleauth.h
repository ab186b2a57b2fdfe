#pragma once

#include "error.h"

#include "retry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include "http.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>

class GoogleAuthError : public Error {
public:
    enum class Kind {
        listenerFailed,   // "Serveur local impossible (<detail>)"
        oauthError,       // "Autorisation refusée ou invalide (<detail>)"
        badTokenResponse, // "Réponse du serveur de tokens invalide (<detail>)"
        notSignedIn,      // "Non connecté à Google"
        credentialStore,  // the refresh token could not be kept in the credential store
        notConfigured,    // no OAuth client identifier configured
        cancelled,        // the user cancelled the sign-in; not shown
        grantRevoked,     // the stored sign-in expired or was revoked: sign in again
    };

    static GoogleAuthError listenerFailed(const QString &detail);
    static GoogleAuthError oauthError(const QString &detail);
    // The consent page sent back an OAuth error code (access_denied, admin_policy_enforced, …):
    // a French sentence that says what happened and what to do, the code as Google's words.
    static GoogleAuthError refusedInBrowser(const QString &code);
    static GoogleAuthError badTokenResponse(const QString &detail);
    // The token endpoint answered with a redirect (3xx) to this host: refused, never followed.
    static GoogleAuthError tokenRedirected(const QString &host);
    // The token endpoint stayed busy (429, 5xx) and asked to wait this long, past the bound.
    static GoogleAuthError tokenBusy(std::chrono::milliseconds asked);
    static GoogleAuthError notSignedIn();
    static GoogleAuthError credentialStore();
    static GoogleAuthError notConfigured();
    static GoogleAuthError cancelled();
    // Google's own words kept for a tooltip.
    static GoogleAuthError grantRevoked(const QString &googleMessage);

    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    GoogleAuthError(Kind kind, QString description, QString googleMessage = {});
    Kind m_kind;
    QString m_googleMessage;
};

// One sign-in, which its owner can cancel: the listener closes at once and the sign-in ends
// with GoogleAuthError::cancelled, without storing anything, whatever it was waiting for.
class SignInAttempt : public QObject {
    Q_OBJECT

public:
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    // The wait for the browser is over: the redirect came in, or the attempt was cancelled.
    void waitEnded();
    // The browser could not be started, or nothing came back from it within a few seconds: the
    // consent page's address, for the user to open by hand. The attempt goes on waiting for
    // the redirect.
    void browserUnavailable(const QUrl &address);
    // The attempt starts or stops waiting for the credential store (which may be asking for
    // its password in a dialog of its own).
    void storeWaitStarted();
    void storeWaitEnded();

private:
    bool m_cancelled = false;
};

// Google sign-in (OAuth 2.0 for installed applications, PKCE S256, loopback redirect) and
// fresh access tokens from the stored refresh token.
class GoogleAuth {
public:
    [[nodiscard]] static GoogleAuth &instance();

    const QString refreshAccount = QStringLiteral("google.refreshToken");
    const QString emailAccount = QStringLiteral("google.email");

    // Checks that the credential store can be read, opens the browser, waits for the redirect
    // carrying this sign-in's state (any other request to the listener changes nothing),
    // exchanges the code, stores the tokens. A refusal in the browser fails with oauthError.
    [[nodiscard]] QCoro::Task<void> signIn(std::shared_ptr<SignInAttempt> attempt = {}) const;
    // One token request per call; nothing is cached. Waits for the credential store as long as
    // it takes to answer; fails with notSignedIn when no token is stored and with the store's
    // own KeychainError when it cannot be read. A dropped connection, a 5xx or a 429 is
    // tried again under refreshRetry; an expired or revoked sign-in is grantRevoked.
    [[nodiscard]] QCoro::Task<QString> accessToken() const;

    // Shows Google's consent page to the user: the window sets the desktop's browser here (this
    // library links no interface; DesktopBrowser::open is the application's). Called on the
    // application's thread; returns false when no browser could be started, and may later call
    // failed(), on that thread, when the opener says it could not show the page. Either way, and
    // when nothing comes back within a few seconds, the attempt offers the address
    // (SignInAttempt::browserUnavailable) and goes on waiting. Empty: signIn() fails.
    using Opener = std::function<bool(const QUrl &, std::function<void()> failed)>;
    Opener openBrowser;

    RetryPolicy refreshRetry{std::chrono::milliseconds(1000), std::chrono::milliseconds(8000),
                             std::chrono::milliseconds(30000)};

private:
    GoogleAuth() = default;
};
