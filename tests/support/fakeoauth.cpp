#include "fakeoauth.h"

#include "http.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

const QString authPath = QStringLiteral("/o/oauth2/auth");
const QString tokenPath = QStringLiteral("/token");
const QString userinfoPath = QStringLiteral("/v1/userinfo");

FakeResponse googleError(int status, const QString &error, const QString &description = {}) {
    QJsonObject object{{QStringLiteral("error"), error}};
    if (!description.isEmpty())
        object.insert(QStringLiteral("error_description"), description);
    return FakeResponse::json(status, object);
}

FakeResponse errorPage(int status, const QByteArray &message) {
    return FakeResponse::text(status, "text/html; charset=utf-8",
                              "<html><body><h1>Erreur</h1><p>" + message + "</p></body></html>");
}

QString s256(const QString &verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString queryValue(const QUrlQuery &query, const QString &name) {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

const QString jwtBearerGrant = QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer");
const QString publisherScope = QStringLiteral("https://www.googleapis.com/auth/androidpublisher");

// A JSON object from one unpadded base64url segment of a JWT, or nothing.
std::optional<QJsonObject> jwtPart(const QByteArray &segment) {
    const auto decoded = QByteArray::fromBase64Encoding(
        segment, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// RS256 (RSASSA-PKCS1-v1_5 with SHA-256) checked with libcrypto against a PEM public key.
bool rs256Valid(const QByteArray &publicKeyPem, const QByteArray &signingInput,
                const QByteArray &signature) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())), BIO_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(),
                         reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()),
                         reinterpret_cast<const unsigned char *>(signingInput.constData()),
                         size_t(signingInput.size())) == 1;
    ERR_clear_error();
    return valid;
}

} // namespace

FakeOAuth::FakeOAuth(FakeServer &server, QString clientId, QString clientSecret, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_clientId(std::move(clientId))
    , m_clientSecret(std::move(clientSecret)) {
    m_server.route("GET", authPath,
                   [this](const FakeRequest &request) { return authorize(request.query); });
    m_server.route("POST", tokenPath,
                   [this](const FakeRequest &request) { return token(request); });
    m_server.route("GET", userinfoPath,
                   [this](const FakeRequest &request) { return userinfo(request); });
}

void FakeOAuth::becomeGoogleForThisProcess() const {
    QProcessEnvironment environment;
    addTo(environment);
    for (const QString &name : environment.keys())
        qputenv(name.toUtf8().constData(), environment.value(name).toUtf8());
}

void FakeOAuth::addTo(QProcessEnvironment &environment) const {
    environment.insert(QStringLiteral("VANTROVE_GOOGLE_CLIENT_ID"), m_clientId);
    environment.insert(QStringLiteral("VANTROVE_GOOGLE_CLIENT_SECRET"), m_clientSecret);
    environment.insert(QStringLiteral("VANTROVE_GOOGLE_AUTH_URL"), authUrl().toString());
    environment.insert(QStringLiteral("VANTROVE_GOOGLE_TOKEN_URL"), tokenUrl().toString());
    environment.insert(QStringLiteral("VANTROVE_GOOGLE_USERINFO_URL"), userinfoUrl().toString());
}

QUrl FakeOAuth::authUrl() const {
    return m_server.url(authPath);
}
QUrl FakeOAuth::tokenUrl() const {
    return m_server.url(tokenPath);
}
QUrl FakeOAuth::userinfoUrl() const {
    return m_server.url(userinfoPath);
}

void FakeOAuth::setDecision(Decision decision) {
    m_decision = decision;
}
void FakeOAuth::setEmail(const QString &email) {
    m_email = email;
}
void FakeOAuth::setOmitRefreshToken(bool omit) {
    m_omitRefreshToken = omit;
}
void FakeOAuth::setOmitAccessToken(bool omit) {
    m_omitAccessToken = omit;
}

void FakeOAuth::setTokenOverride(std::optional<FakeResponse> response) {
    m_tokenOverride = std::move(response);
}

void FakeOAuth::setUserinfoOverride(std::optional<FakeResponse> response) {
    m_userinfoOverride = std::move(response);
}

void FakeOAuth::addRefreshToken(const QString &token) {
    m_refreshTokens.insert(token);
}
void FakeOAuth::addServiceAccount(const QString &clientEmail, const QByteArray &publicKeyPem) {
    m_serviceAccounts.insert(clientEmail, publicKeyPem);
}
QStringList FakeOAuth::issuedRefreshTokens() const {
    return m_issuedRefreshTokens;
}
QStringList FakeOAuth::issuedAccessTokens() const {
    return m_issuedAccessTokens;
}
QList<FakeRequest> FakeOAuth::tokenRequests() const {
    return m_tokenRequests;
}

QUrl FakeOAuth::redirectFor(const QUrl &authorizationUrl) {
    const FakeResponse response = authorize(QUrlQuery(authorizationUrl));
    for (const auto &[name, value] : response.headers) {
        if (name.compare("Location", Qt::CaseInsensitive) == 0)
            return QUrl::fromEncoded(value, QUrl::StrictMode);
    }
    return {};
}

QCoro::Task<QUrl> FakeOAuth::followAuthorization(QUrl authorizationUrl) {
    QNetworkAccessManager manager;
    QNetworkRequest request(authorizationUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    co_await reply.get();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 302)
        co_return QUrl();
    co_return QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode);
}

QCoro::Task<> FakeOAuth::consent(QUrl authorizationUrl) {
    try {
        const QUrl redirect = co_await followAuthorization(authorizationUrl);
        if (redirect.isEmpty())
            co_return;
        const Http::Request request = Http::makeRequest(redirect, 10);
        co_await Http::data(request);
    } catch (const std::exception &) {
        // The sign-in reports what went wrong; the browser has nothing to add.
    }
}

QHash<QString, QString> FakeOAuth::decodeForm(const QByteArray &body) {
    QHash<QString, QString> form;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        form.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return form;
}

FakeResponse FakeOAuth::authorize(const QUrlQuery &query) {
    // Like Google, a request the page cannot trust is refused on the page itself: the browser is
    // never sent back to an address that was not checked.
    if (queryValue(query, QStringLiteral("client_id")) != m_clientId)
        return errorPage(401, "invalid_client: The OAuth client was not found.");
    const QUrl redirectUri(queryValue(query, QStringLiteral("redirect_uri")), QUrl::StrictMode);
    if (!redirectUri.isValid() || redirectUri.scheme() != QLatin1String("http") ||
        redirectUri.host() != QLatin1String("127.0.0.1"))
        return errorPage(400, "redirect_uri_mismatch");
    if (queryValue(query, QStringLiteral("response_type")) != QLatin1String("code"))
        return errorPage(400, "unsupported_response_type");
    const QString challenge = queryValue(query, QStringLiteral("code_challenge"));
    if (challenge.size() < 43 ||
        queryValue(query, QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
        return errorPage(400, "invalid_request: code_challenge");

    QByteArrayList answer;
    const auto add = [&answer](const char *name, const QString &value) {
        answer << QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    add("state", queryValue(query, QStringLiteral("state")));
    if (m_decision == Decision::deny) {
        add("error", QStringLiteral("access_denied"));
    } else {
        const QString code = QStringLiteral("4/fake-code-%1").arg(++m_counter);
        m_codes.insert(code, {challenge, queryValue(query, QStringLiteral("redirect_uri"))});
        add("code", code);
        add("scope", queryValue(query, QStringLiteral("scope")));
    }
    QUrl location = redirectUri;
    location.setQuery(QString::fromLatin1(answer.join('&')), QUrl::StrictMode);
    FakeResponse response;
    response.status = 302;
    response.headers.append({"Location", location.toEncoded()});
    return response;
}

QString FakeOAuth::issueAccessToken() {
    const QString token = QStringLiteral("ya29.fake-access-%1").arg(++m_counter);
    m_issuedAccessTokens << token;
    return token;
}

FakeResponse FakeOAuth::token(const FakeRequest &request) {
    m_tokenRequests << request;
    if (m_tokenOverride)
        return *m_tokenOverride;
    if (!request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        return googleError(400, QStringLiteral("invalid_request"),
                           QStringLiteral("Invalid content type."));

    const QHash<QString, QString> form = decodeForm(request.body);
    // A service account authenticates with its signed assertion alone, without an OAuth client.
    if (form.value(QStringLiteral("grant_type")) == jwtBearerGrant)
        return jwtBearer(form.value(QStringLiteral("assertion")));
    if (form.value(QStringLiteral("client_id")) != m_clientId ||
        form.value(QStringLiteral("client_secret")) != m_clientSecret)
        return googleError(401, QStringLiteral("invalid_client"),
                           QStringLiteral("The OAuth client was not found."));

    const QString grantType = form.value(QStringLiteral("grant_type"));
    QJsonObject answer{{QStringLiteral("expires_in"), 3599},
                       {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
    if (grantType == QLatin1String("authorization_code")) {
        const QString code = form.value(QStringLiteral("code"));
        if (!m_codes.contains(code))
            return googleError(400, QStringLiteral("invalid_grant"),
                               QStringLiteral("Malformed auth code."));
        // A code is good for one exchange, whatever its outcome.
        const PendingCode pending = m_codes.take(code);
        if (s256(form.value(QStringLiteral("code_verifier"))) != pending.challenge)
            return googleError(400, QStringLiteral("invalid_grant"),
                               QStringLiteral("Invalid code verifier."));
        if (form.value(QStringLiteral("redirect_uri")) != pending.redirectUri)
            return googleError(400, QStringLiteral("redirect_uri_mismatch"),
                               QStringLiteral("Bad Request"));
        if (!m_omitAccessToken)
            answer.insert(QStringLiteral("access_token"), issueAccessToken());
        if (!m_omitRefreshToken) {
            const QString refresh = QStringLiteral("1//fake-refresh-%1").arg(++m_counter);
            m_refreshTokens.insert(refresh);
            m_issuedRefreshTokens << refresh;
            answer.insert(QStringLiteral("refresh_token"), refresh);
        }
        answer.insert(QStringLiteral("id_token"), QStringLiteral("fake.id.token"));
        return FakeResponse::json(200, answer);
    }
    if (grantType == QLatin1String("refresh_token")) {
        if (!m_refreshTokens.contains(form.value(QStringLiteral("refresh_token"))))
            return googleError(400, QStringLiteral("invalid_grant"),
                               QStringLiteral("Token has been expired or revoked."));
        if (!m_omitAccessToken)
            answer.insert(QStringLiteral("access_token"), issueAccessToken());
        return FakeResponse::json(200, answer);
    }
    return googleError(400, QStringLiteral("unsupported_grant_type"),
                       QStringLiteral("Invalid grant_type: ") + grantType);
}

// Google's checks of a service account's assertion (RFC 7523 with RS256), with its error texts.
FakeResponse FakeOAuth::jwtBearer(const QString &assertion) {
    const QByteArrayList parts = assertion.toLatin1().split('.');
    const auto invalid = [](const QString &description) {
        return googleError(400, QStringLiteral("invalid_grant"), description);
    };
    if (assertion.isEmpty() || parts.size() != 3)
        return invalid(QStringLiteral("Invalid JWT: malformed assertion."));
    const std::optional<QJsonObject> header = jwtPart(parts[0]);
    const std::optional<QJsonObject> claims = jwtPart(parts[1]);
    const auto signature = QByteArray::fromBase64Encoding(
        parts[2], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!header || !claims || !signature)
        return invalid(QStringLiteral("Invalid JWT: malformed assertion."));
    if (header->value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
        return invalid(QStringLiteral("Invalid JWT: unsupported algorithm."));

    const QString issuer = claims->value(QStringLiteral("iss")).toString();
    if (!m_serviceAccounts.contains(issuer))
        return invalid(QStringLiteral("Invalid grant: account not found"));
    if (!rs256Valid(m_serviceAccounts.value(issuer), parts[0] + '.' + parts[1], *signature))
        return invalid(QStringLiteral("Invalid JWT Signature."));
    if (claims->value(QStringLiteral("aud")).toString() != tokenUrl().toString())
        return invalid(
            QStringLiteral("Invalid JWT: Failed audience check. The right audience is ") +
            tokenUrl().toString());

    // Integral seconds only; a lifetime over an hour or a token not yet (or no longer) valid is
    // refused, with a few minutes of tolerance for clocks as Google allows.
    const QJsonValue iatValue = claims->value(QStringLiteral("iat"));
    const QJsonValue expValue = claims->value(QStringLiteral("exp"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 iat = iatValue.toInteger(-1);
    const qint64 exp = expValue.toInteger(-1);
    if (!iatValue.isDouble() || !expValue.isDouble() || iat < 0 || exp <= iat || exp - iat > 3600 ||
        iat > now + 300 || exp < now - 300)
        return invalid(QStringLiteral(
            "Invalid JWT: Token must be a short-lived token (60 minutes) and in a reasonable "
            "timeframe. Check your iat and exp values in the JWT claim."));

    const QStringList scopes = claims->value(QStringLiteral("scope"))
                                   .toString()
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!scopes.contains(publisherScope))
        return googleError(400, QStringLiteral("invalid_scope"),
                           QStringLiteral("Invalid OAuth scope or ID token audience provided."));

    const QJsonObject answer{{QStringLiteral("access_token"), issueAccessToken()},
                             {QStringLiteral("expires_in"), 3599},
                             {QStringLiteral("token_type"), QStringLiteral("Bearer")}};
    return FakeResponse::json(200, answer);
}

FakeResponse FakeOAuth::userinfo(const FakeRequest &request) const {
    if (m_userinfoOverride)
        return *m_userinfoOverride;
    const QByteArray authorization = request.header("authorization");
    const QString token = QString::fromUtf8(authorization.mid(7));
    if (!authorization.startsWith("Bearer ") || !m_issuedAccessTokens.contains(token))
        return googleError(401, QStringLiteral("invalid_token"),
                           QStringLiteral("Invalid Credentials"));
    return FakeResponse::json(200, QJsonObject{{QStringLiteral("sub"), QStringLiteral("1001")},
                                               {QStringLiteral("email"), m_email},
                                               {QStringLiteral("email_verified"), true}});
}
