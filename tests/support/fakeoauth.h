#pragma once

#include "fakeserver.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Google's OAuth 2.0 endpoints for installed applications, played on a FakeServer:
//   GET  /o/oauth2/auth  authorization page: checks the client and the PKCE parameters and
//                        answers at once with a 302 to the redirect address, carrying a code or
//                        error=access_denied, with the state sent;
//   POST /token          authorization_code (code, S256 verifier, redirect address, client id
//                        and secret), refresh_token and JWT bearer (a service account's
//                        assertion, RS256, checked with the account's public key) grants, with
//                        Google's error objects;
//   GET  /v1/userinfo    the account's e-mail for a bearer access token it issued.
// Used by the tests and by the standalone fake Google server.
class FakeOAuth : public QObject {
    Q_OBJECT

public:
    enum class Decision { grant, deny };

    FakeOAuth(FakeServer &server, QString clientId, QString clientSecret,
              QObject *parent = nullptr);

    [[nodiscard]] QUrl authUrl() const;
    [[nodiscard]] QUrl tokenUrl() const;
    [[nodiscard]] QUrl userinfoUrl() const;

    // Points this process (and the programs it starts) at this fake: its client, its
    // authorization, token and userinfo addresses, through the settings' environment variables.
    void becomeGoogleForThisProcess() const;
    // The same settings for a program started with an environment of its own.
    void addTo(QProcessEnvironment &environment) const;

    // What the user answers on the consent page (default: grant).
    void setDecision(Decision decision);
    // The account signed in (default: "dev@example.com").
    void setEmail(const QString &email);
    // Code exchanges answer without a refresh token (or without an access token).
    void setOmitRefreshToken(bool omit);
    void setOmitAccessToken(bool omit);
    // Every token request is answered with this instead (a 502 page, a 200 that is not JSON…);
    // nullopt goes back to normal behaviour.
    void setTokenOverride(std::optional<FakeResponse> response);
    void setUserinfoOverride(std::optional<FakeResponse> response);

    // Makes a refresh token valid without a sign-in.
    void addRefreshToken(const QString &token);
    // Makes a service account known: JWT bearer assertions issued by this e-mail address must
    // be signed by the private half of this public key (PEM, SubjectPublicKeyInfo).
    void addServiceAccount(const QString &clientEmail, const QByteArray &publicKeyPem);
    // Refresh tokens and access tokens issued so far, oldest first.
    [[nodiscard]] QStringList issuedRefreshTokens() const;
    [[nodiscard]] QStringList issuedAccessTokens() const;
    // Requests received on /token, in order.
    [[nodiscard]] QList<FakeRequest> tokenRequests() const;

    // The authorization page's answer without HTTP: the address the browser is sent back to,
    // or an empty URL when the page refuses the request.
    [[nodiscard]] QUrl redirectFor(const QUrl &authorizationUrl);

    // Plays the browser's first step: loads the authorization address and returns the
    // Location of the redirect (empty when the page answered anything else).
    [[nodiscard]] static QCoro::Task<QUrl> followAuthorization(QUrl authorizationUrl);
    // Plays a consenting browser to the end: follows the authorization, then loads the address
    // it is sent back to (the program's loopback receiver). Failures are the program's to report.
    static QCoro::Task<> consent(QUrl authorizationUrl);

    // Decodes an application/x-www-form-urlencoded body as a server does ("+" is a space).
    [[nodiscard]] static QHash<QString, QString> decodeForm(const QByteArray &body);

private:
    struct PendingCode {
        QString challenge;
        QString redirectUri;
    };

    [[nodiscard]] FakeResponse authorize(const QUrlQuery &query);
    [[nodiscard]] FakeResponse token(const FakeRequest &request);
    [[nodiscard]] FakeResponse jwtBearer(const QString &assertion);
    [[nodiscard]] FakeResponse userinfo(const FakeRequest &request) const;
    [[nodiscard]] QString issueAccessToken();

    FakeServer &m_server;
    QString m_clientId;
    QString m_clientSecret;
    Decision m_decision = Decision::grant;
    QString m_email = QStringLiteral("dev@example.com");
    bool m_omitRefreshToken = false;
    bool m_omitAccessToken = false;
    std::optional<FakeResponse> m_tokenOverride;
    std::optional<FakeResponse> m_userinfoOverride;
    QHash<QString, PendingCode> m_codes;
    QSet<QString> m_refreshTokens;
    QHash<QString, QByteArray> m_serviceAccounts;
    QStringList m_issuedRefreshTokens;
    QStringList m_issuedAccessTokens;
    QList<FakeRequest> m_tokenRequests;
    int m_counter = 0;
};
