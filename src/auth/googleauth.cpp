#include "googleauth.h"

#include "utf8.h"

#include "http.h"
#include "keychainstore.h"
#include "loopbackauthreceiver.h"
#include "oauthclient.h"
#include "pkce.h"
#include "retry.h"
#include "settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <optional>

GoogleAuthError::GoogleAuthError(Kind kind, QString description, QString googleMessage)
    : Error(std::move(description))
    , m_kind(kind)
    , m_googleMessage(std::move(googleMessage)) {}

GoogleAuthError GoogleAuthError::grantRevoked(const QString &googleMessage) {
    return {Kind::grantRevoked,
            QCoreApplication::translate(
                "GoogleAuth", "Connexion à Google expirée ou révoquée : reconnecte-toi à Google."),
            googleMessage};
}

GoogleAuthError GoogleAuthError::listenerFailed(const QString &detail) {
    return {Kind::listenerFailed,
            QCoreApplication::translate("GoogleAuth", "Serveur local impossible (%1)").arg(detail)};
}

GoogleAuthError GoogleAuthError::oauthError(const QString &detail) {
    return {Kind::oauthError,
            QCoreApplication::translate("GoogleAuth", "Autorisation refusée ou invalide (%1)")
                .arg(detail)};
}

GoogleAuthError GoogleAuthError::refusedInBrowser(const QString &code) {
    QString text;
    if (code == QLatin1String("access_denied")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "l'accès a été refusé sur la page de Google ; reconnecte-toi et "
                          "accepte l'accès demandé, avec un compte qui a accès à la Play "
                          "Console.");
    } else if (code == QLatin1String("admin_policy_enforced")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "l'administrateur de ton compte Google bloque cette application ; "
                          "demande-lui d'autoriser le client OAuth de Vantrove, ou connecte-toi "
                          "avec un autre compte.");
    } else if (code == QLatin1String("org_internal")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "ce client OAuth est réservé aux comptes de son organisation ; "
                          "connecte-toi avec un compte de l'organisation, ou passe le client en "
                          "« Externe » dans la console Google Cloud (Écran de consentement "
                          "OAuth).");
    } else if (code == QLatin1String("invalid_client") ||
               code == QLatin1String("unauthorized_client")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "Google n'accepte pas ce client OAuth pour la connexion ; vérifie "
                          "dans « Vantrove ▸ Client OAuth… » qu'il s'agit d'un client de type "
                          "« Application de bureau » de ton projet.");
    } else if (code == QLatin1String("invalid_scope")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "Google refuse l'accès à Google Play demandé pour ce client ; "
                          "active l'API Google Play Android Developer dans le projet Google "
                          "Cloud du client, puis reconnecte-toi.");
    } else if (code == QLatin1String("server_error") ||
               code == QLatin1String("temporarily_unavailable")) {
        text = QCoreApplication::translate(
            "GoogleAuth", "le service de connexion de Google a eu un problème passager ; "
                          "réessaie dans quelques minutes.");
    } else {
        text = QCoreApplication::translate(
            "GoogleAuth", "Google a refusé la demande de connexion ; réessaie, et si cela "
                          "recommence, vérifie le client OAuth dans « Vantrove ▸ Client "
                          "OAuth… ».");
    }
    return {Kind::oauthError, text, code};
}

GoogleAuthError GoogleAuthError::badTokenResponse(const QString &detail) {
    return {Kind::badTokenResponse,
            QCoreApplication::translate("GoogleAuth", "Réponse du serveur de tokens invalide (%1)")
                .arg(detail)};
}

GoogleAuthError GoogleAuthError::tokenRedirected(const QString &host) {
    return {Kind::badTokenResponse,
            QCoreApplication::translate(
                "GoogleAuth",
                "Le serveur de connexion de Google a répondu par une redirection vers "
                "%1, refusée : un proxy ou un portail captif intercepte peut-être les "
                "échanges.")
                .arg(host)};
}

GoogleAuthError GoogleAuthError::tokenBusy(std::chrono::milliseconds asked) {
    return {Kind::badTokenResponse,
            QCoreApplication::translate(
                "GoogleAuth", "Le serveur de connexion de Google demande d'attendre environ %1 "
                              "avant une nouvelle demande : réessaie après ce délai.")
                .arg(roughDuration(asked))};
}

GoogleAuthError GoogleAuthError::notSignedIn() {
    return {Kind::notSignedIn, QCoreApplication::translate("GoogleAuth", "Non connecté à Google")};
}

GoogleAuthError GoogleAuthError::credentialStore() {
    return {Kind::credentialStore,
            QCoreApplication::translate(
                "GoogleAuth",
                "Le trousseau du système est indisponible : le jeton de connexion n'a "
                "pas pu être enregistré. Déverrouille ou installe un trousseau (GNOME "
                "Keyring, KWallet) puis réessaie.")};
}

GoogleAuthError GoogleAuthError::notConfigured() {
    return {Kind::notConfigured,
            QCoreApplication::translate(
                "GoogleAuth", "Client OAuth non configuré : importe le client de ton projet Google "
                              "Cloud par Vantrove ▸ Client OAuth…")};
}

GoogleAuthError GoogleAuthError::cancelled() {
    return {Kind::cancelled, QCoreApplication::translate("GoogleAuth", "Connexion annulée")};
}

void SignInAttempt::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT waitEnded();
}

namespace {

using Form = QList<QPair<QString, QString>>;

// How long a browser has to show a sign of life before the consent page's address is offered
// by hand: xdg-open reports success once it has started, whether or not a browser follows.
constexpr std::chrono::milliseconds browserWait{4000};

std::optional<QString> textItem(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A URL made from a setting, or nothing when the text is not a usable absolute address.
std::optional<QUrl> endpointUrl(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// One parameter of a URL query: everything outside RFC 3986's query characters is escaped,
// and so are the separators "&", "=" and "+", which a server would read as structure.
QByteArray queryPart(const QString &text) {
    return QUrl::toPercentEncoding(text, "!$'()*,;:@/?");
}

std::optional<QUrl> authorizationUrl(const Form &parameters) {
    std::optional<QUrl> url = endpointUrl(Settings::googleAuthUrl());
    if (!url)
        return std::nullopt;
    QByteArrayList pairs;
    if (url->hasQuery())
        pairs << url->query(QUrl::FullyEncoded).toLatin1();
    for (const auto &[name, value] : parameters)
        pairs << queryPart(name) + '=' + queryPart(value);
    url->setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
    if (!url->isValid())
        return std::nullopt;
    return url;
}

// False when no browser could be started (no xdg-open nor any known browser, or it failed to
// start); the user then opens the address by hand. failed() as the opener's.
bool openInBrowser(const GoogleAuth::Opener &open, const QUrl &url, std::function<void()> failed) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [open, url, failed] { open(url, failed); }, Qt::QueuedConnection);
        return true;
    }
    return open(url, std::move(failed));
}

// Tells the attempt that it waits for the credential store, for as long as this lives.
class StoreWait {
public:
    explicit StoreWait(SignInAttempt *attempt)
        : m_attempt(attempt) {
        Q_EMIT m_attempt->storeWaitStarted();
    }
    ~StoreWait() { Q_EMIT m_attempt->storeWaitEnded(); }
    StoreWait(const StoreWait &) = delete;
    StoreWait &operator=(const StoreWait &) = delete;

private:
    SignInAttempt *m_attempt;
};

struct FormAnswer {
    std::optional<int> status;
    QJsonObject object;
    std::chrono::milliseconds retryAfter{0}; // what a busy answer asked to wait

    [[nodiscard]] bool refused() const { return status && (*status < 200 || *status > 299); }
    // A 5xx or a 429: the token service is busy, not saying no.
    [[nodiscard]] bool passing() const {
        return status && (*status == 429 || (*status >= 500 && *status <= 599));
    }
};

QCoro::Task<FormAnswer> exchangeForm(const QString &endpoint, Form form) {
    const std::optional<QUrl> url = endpointUrl(endpoint);
    if (!url)
        throw GoogleAuthError::oauthError(
            QCoreApplication::translate("GoogleAuth", "URL invalide"));
    Http::Request request = Http::makeRequest(*url, 60);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    const QByteArray body = PKCE::encodeForm(form);
    const Http::Response response = co_await Http::data(request, "POST", body);
    if (const std::optional<QString> host = Http::redirectHost(response))
        throw GoogleAuthError::tokenRedirected(*host);

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    co_return FormAnswer{response.status, document.isObject() ? document.object() : QJsonObject(),
                         Http::retryAfter(response)};
}

[[noreturn]] void throwRefusal(const FormAnswer &answer) {
    if (auto description = textItem(answer.object, QStringLiteral("error_description")))
        throw GoogleAuthError::badTokenResponse(*description);
    if (auto error = textItem(answer.object, QStringLiteral("error")))
        throw GoogleAuthError::badTokenResponse(*error);
    throw GoogleAuthError::badTokenResponse(QStringLiteral("HTTP %1").arg(*answer.status));
}

QCoro::Task<QJsonObject> postForm(const QString &endpoint, Form form) {
    const FormAnswer answer = co_await exchangeForm(endpoint, std::move(form));
    if (answer.refused())
        throwRefusal(answer);
    co_return answer.object;
}

QCoro::Task<QJsonObject> exchangeCode(QString code, QString verifier, QString redirectUri,
                                      OAuthClient::Client client) {
    const Form form{
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), client.id},
        {QStringLiteral("client_secret"), client.secret},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), redirectUri},
    };
    co_return co_await postForm(Settings::googleTokenUrl(), form);
}

QCoro::Task<std::optional<QString>> fetchEmail(QString accessToken) {
    const std::optional<QUrl> url = endpointUrl(Settings::googleUserinfoUrl());
    if (!url)
        co_return std::nullopt;
    Http::Request request = Http::makeRequest(*url, 60);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const Http::Response response = co_await Http::data(request);
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        co_return std::nullopt;
    co_return textItem(document.object(), QStringLiteral("email"));
}

// Stops the receiver on every way out of the sign-in once it listens.
class StopOnExit {
public:
    explicit StopOnExit(LoopbackAuthReceiver &receiver)
        : m_receiver(receiver) {}
    ~StopOnExit() { m_receiver.stop(); }
    StopOnExit(const StopOnExit &) = delete;
    StopOnExit &operator=(const StopOnExit &) = delete;

private:
    LoopbackAuthReceiver &m_receiver;
};

} // namespace

GoogleAuth &GoogleAuth::instance() {
    static GoogleAuth instance;
    return instance;
}

QCoro::Task<void> GoogleAuth::signIn(std::shared_ptr<SignInAttempt> attempt) const {
    if (!attempt)
        attempt = std::make_shared<SignInAttempt>();
    const auto stopIfCancelled = [attempt] {
        if (attempt->isCancelled())
            throw GoogleAuthError::cancelled();
    };

    if (!openBrowser)
        throw GoogleAuthError::oauthError(
            QCoreApplication::translate("GoogleAuth", "aucun navigateur à ouvrir"));
    const std::optional<OAuthClient::Client> client = co_await OAuthClient::configured();
    if (!client)
        throw GoogleAuthError::notConfigured();
    stopIfCancelled();
    const QString clientId = client->id;

    // The store is asked before the browser opens: a store that is missing or failing is said
    // now, not after the whole consent, and a locked one asks for its password now.
    {
        const StoreWait wait(attempt.get());
        co_await KeychainStore::get(refreshAccount);
    }
    stopIfCancelled();

    const QString verifier = PKCE::randomURLSafe(32);
    const QString challenge = PKCE::challenge(verifier);
    const QString state = PKCE::randomURLSafe(16);

    LoopbackAuthReceiver receiver(state);
    const quint16 port = co_await receiver.start();
    const StopOnExit stopOnExit(receiver);
    stopIfCancelled();

    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const Form parameters{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("scope"), Settings::googleScope()},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
    };
    const std::optional<QUrl> address = authorizationUrl(parameters);
    if (!address)
        throw GoogleAuthError::oauthError(
            QCoreApplication::translate("GoogleAuth", "URL d'autorisation invalide"));

    // The browser may never come back (a closed tab): the wait ends with this sign-in's
    // callback or with a cancel, whichever comes first.
    SignInAttempt *waiting = attempt.get();
    const QMetaObject::Connection relay =
        QObject::connect(&receiver, &LoopbackAuthReceiver::finished, waiting,
                         [waiting] { Q_EMIT waiting->waitEnded(); });
    // No sign of a browser within a few seconds (none behind the opener, or one that showed
    // nothing): the address is offered for the user to open by hand; the wait goes on.
    QTimer browserGrace;
    browserGrace.setSingleShot(true);
    QObject::connect(&browserGrace, &QTimer::timeout, waiting,
                     [waiting, url = *address] { Q_EMIT waiting->browserUnavailable(url); });
    // The opener may report its failure after this sign-in has ended: it then finds no attempt.
    const std::weak_ptr<SignInAttempt> weakAttempt = attempt;
    const auto failed = [weakAttempt, url = *address] {
        if (const std::shared_ptr<SignInAttempt> stillThere = weakAttempt.lock())
            Q_EMIT stillThere->browserUnavailable(url);
    };
    if (openInBrowser(openBrowser, *address, failed))
        browserGrace.start(browserWait);
    else
        Q_EMIT attempt->browserUnavailable(*address);
    if (!attempt->isCancelled())
        co_await qCoro(attempt.get(), &SignInAttempt::waitEnded);
    QObject::disconnect(relay);
    browserGrace.stop();
    stopIfCancelled();

    auto redirect = receiver.waitForRedirect();
    const LoopbackAuthReceiver::Callback callback = co_await redirect;
    if (!callback.error.isEmpty())
        throw GoogleAuthError::refusedInBrowser(callback.error);
    const QString code = callback.code;

    const QJsonObject tokens = co_await exchangeCode(code, verifier, redirectUri, *client);
    stopIfCancelled();
    const std::optional<QString> refreshToken = textItem(tokens, QStringLiteral("refresh_token"));
    if (!refreshToken)
        throw GoogleAuthError::badTokenResponse(
            QCoreApplication::translate("GoogleAuth", "refresh_token manquant"));
    bool kept = false;
    try {
        const StoreWait wait(attempt.get());
        co_await KeychainStore::setString(*refreshToken, refreshAccount);
        // Read back, so that a store that accepts a write but keeps nothing (a keyring without
        // a persistent collection) is reported instead of a sign-in forgotten at once.
        const std::optional<QByteArray> readBack = co_await KeychainStore::get(refreshAccount);
        kept = readBack == refreshToken->toUtf8();
    } catch (const KeychainError &) {
        kept = false;
    }
    if (!kept)
        throw GoogleAuthError::credentialStore();

    if (const auto accessToken = textItem(tokens, QStringLiteral("access_token"))) {
        std::optional<QString> email;
        try {
            email = co_await fetchEmail(*accessToken);
        } catch (const std::exception &) {
            // The address is only shown; the sign-in stands without it.
        }
        try {
            if (email)
                co_await KeychainStore::setString(*email, emailAccount);
        } catch (const KeychainError &) {
            // Likewise: the account control then says "Connecté".
        }
    }
}

QCoro::Task<QString> GoogleAuth::accessToken() const {
    const std::optional<QByteArray> stored = co_await KeychainStore::get(refreshAccount);
    if (!stored)
        throw GoogleAuthError::notSignedIn();
    const std::optional<QString> decoded = strictUtf8(*stored);
    if (!decoded)
        throw GoogleAuthError::notSignedIn();

    const QString refreshToken = *decoded;
    const std::optional<OAuthClient::Client> client = co_await OAuthClient::configured();
    if (!client)
        throw GoogleAuthError::notConfigured();
    const Form form{
        {QStringLiteral("client_id"), client->id},
        {QStringLiteral("client_secret"), client->secret},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
    };
    // Asking for a token again changes nothing on Google's side: safe to repeat.
    Backoff backoff(refreshRetry);
    for (;;) {
        FormAnswer answer;
        std::optional<Http::TransportError> lost;
        try {
            answer = co_await exchangeForm(Settings::googleTokenUrl(), form);
        } catch (const Http::TransportError &e) {
            if (e.isFinal())
                throw;
            lost = e;
        }
        if (lost || answer.passing()) {
            const std::chrono::milliseconds asked = lost ? std::chrono::milliseconds(0)
                                                         : answer.retryAfter;
            if (const auto wait = backoff.nextWait(asked)) {
                co_await QCoro::sleepFor(*wait);
                continue;
            }
            if (lost)
                throw *lost;
            if (asked.count() > 0)
                throw GoogleAuthError::tokenBusy(asked);
        }
        if (answer.refused()) {
            if (textItem(answer.object, QStringLiteral("error")) ==
                QLatin1String("invalid_grant")) {
                throw GoogleAuthError::grantRevoked(
                    textItem(answer.object, QStringLiteral("error_description"))
                        .value_or(QStringLiteral("invalid_grant")));
            }
            throwRefusal(answer);
        }
        if (auto token = textItem(answer.object, QStringLiteral("access_token")))
            co_return *token;
        throw GoogleAuthError::badTokenResponse(
            QCoreApplication::translate("GoogleAuth", "access_token manquant"));
    }
}
