#include "accountcontroller.h"

#include "desktopbrowser.h"
#include "googleauth.h"
#include "keychainstore.h"
#include "oauthclient.h"
#include "utf8.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>

namespace {

// The UTF-8 text of a credential-store item; absent when there is none, it is not UTF-8, or
// the store cannot be read.
QCoro::Task<std::optional<QString>> storedText(QString account) {
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await KeychainStore::get(account);
    } catch (const KeychainError &) {
        co_return std::nullopt;
    }
    if (!bytes)
        co_return std::nullopt;
    co_return strictUtf8(*bytes);
}

QString textFor(const std::optional<QString> &email) {
    return email.value_or(QCoreApplication::translate("AccountController", "Connecté"));
}

} // namespace

namespace {

// How long the store may keep the account control waiting before it says so.
constexpr int storeWaitHintMs = 2000;

} // namespace

AccountController::AccountController(QObject *parent)
    : QObject(parent) {
    m_storeWaitDelay.setSingleShot(true);
    m_storeWaitDelay.setInterval(storeWaitHintMs);
    connect(&m_storeWaitDelay, &QTimer::timeout, this, [this] {
        if (!m_isWaitingForStore) {
            m_isWaitingForStore = true;
            Q_EMIT signInHintChanged();
        }
    });
    // The desktop's browser as Qt knows it, which only says whether one could be started
    // (useDesktopBrowser() also hears xdg-open fail).
    GoogleAuth::instance().openBrowser = [](const QUrl &url, const std::function<void()> &) {
        return QDesktopServices::openUrl(url);
    };
}

AccountController::~AccountController() {
    if (m_attempt)
        m_attempt->cancel();
}

void AccountController::useDesktopBrowser() {
    GoogleAuth::instance().openBrowser = DesktopBrowser::open;
}

void AccountController::start() {
    readSignedInState();
    readOAuthClient();
}

QCoro::Task<> AccountController::readSignedInState() {
    QPointer<AccountController> self(this);
    const quint64 generation = m_generation;
    m_startupWaitsForStore = true;
    updateStoreWait();
    // Signed in when a refresh token is stored; it is not checked with Google here. A store
    // that cannot be read counts as signed out: signing in then says what is wrong.
    const std::optional<QString> token = co_await storedText(GoogleAuth::instance().refreshAccount);
    std::optional<QString> email;
    if (self && token && generation == m_generation)
        email = co_await storedText(GoogleAuth::instance().emailAccount);
    if (!self)
        co_return;
    m_startupWaitsForStore = false;
    updateStoreWait();
    // Signed in or out meanwhile: that state is newer than what was read.
    if (generation == m_generation)
        setSignedInState(token.has_value(), token ? textFor(email) : QString());
    setIsAccountKnown(true);
}

void AccountController::setSignedInState(bool signedIn, const QString &text) {
    const bool changed = signedIn != m_isSignedIn;
    ++m_generation;
    m_isSignedIn = signedIn;
    // The text first: a window reacting to the signed-in state already finds the right text.
    setAccountText(text);
    if (changed)
        Q_EMIT isSignedInChanged();
}

void AccountController::setIsAuthenticating(bool value) {
    if (value == m_isAuthenticating)
        return;
    m_isAuthenticating = value;
    Q_EMIT isAuthenticatingChanged();
}

void AccountController::setIsAccountKnown(bool value) {
    if (value == m_isAccountKnown)
        return;
    m_isAccountKnown = value;
    Q_EMIT isAccountKnownChanged();
}

void AccountController::setAccountText(const QString &text) {
    if (text == m_accountText)
        return;
    m_accountText = text;
    Q_EMIT accountTextChanged();
}

void AccountController::setSignInAddress(const QString &address) {
    if (address == m_signInAddress)
        return;
    m_signInAddress = address;
    Q_EMIT signInHintChanged();
}

void AccountController::updateStoreWait() {
    if (m_startupWaitsForStore || m_attemptWaitsForStore) {
        if (!m_isWaitingForStore && !m_storeWaitDelay.isActive())
            m_storeWaitDelay.start();
        return;
    }
    m_storeWaitDelay.stop();
    if (m_isWaitingForStore) {
        m_isWaitingForStore = false;
        Q_EMIT signInHintChanged();
    }
}

// What an attempt reports counts only while it is the running one.
void AccountController::watch(const std::shared_ptr<SignInAttempt> &attempt) {
    SignInAttempt *watched = attempt.get();
    const auto current = [this, watched] { return m_attempt && m_attempt.get() == watched; };
    connect(watched, &SignInAttempt::storeWaitStarted, this, [this, current] {
        if (!current())
            return;
        m_attemptWaitsForStore = true;
        updateStoreWait();
    });
    connect(watched, &SignInAttempt::storeWaitEnded, this, [this, current] {
        if (!current())
            return;
        m_attemptWaitsForStore = false;
        updateStoreWait();
    });
    connect(watched, &SignInAttempt::browserUnavailable, this,
            [this, current](const QUrl &address) {
                if (current())
                    setSignInAddress(address.toString(QUrl::FullyEncoded));
            });
}

void AccountController::signIn() {
    if (m_isAuthenticating)
        return;
    if (m_isOAuthClientKnown && !hasOAuthClient()) {
        Q_EMIT oauthClientRequested();
        return;
    }
    m_attempt = std::make_shared<SignInAttempt>();
    watch(m_attempt);
    setIsAuthenticating(true);
    runSignIn(m_attempt);
}

void AccountController::cancelSignIn() {
    if (!m_attempt)
        return;
    // The attempt's listener closes as soon as its task resumes; its outcome is dropped.
    m_attempt->cancel();
    m_attempt.reset();
    m_attemptWaitsForStore = false;
    updateStoreWait();
    setSignInAddress(QString());
    setIsAuthenticating(false);
}

QCoro::Task<> AccountController::runSignIn(std::shared_ptr<SignInAttempt> attempt) {
    QPointer<AccountController> self(this);
    std::optional<QString> failure;
    bool noClient = false;
    try {
        co_await GoogleAuth::instance().signIn(attempt);
    } catch (const GoogleAuthError &e) {
        noClient = e.kind() == GoogleAuthError::Kind::notConfigured;
        failure = e.description();
        // Google's code (access_denied, …) beside the sentence, never in its place.
        if (!e.googleMessage().isEmpty())
            *failure += tr(" (Google : « %1 »)").arg(e.googleMessage());
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    // Cancelled, or replaced by a newer attempt: nothing of this one is shown.
    if (!self || attempt->isCancelled() || attempt != m_attempt)
        co_return;
    m_attempt.reset();
    m_attemptWaitsForStore = false;
    updateStoreWait();
    setSignInAddress(QString());
    if (noClient) {
        // Asked before the client was read at start-up, or the client went away since.
        setIsAuthenticating(false);
        setOAuthClientState(QString(), QString());
        Q_EMIT oauthClientRequested();
        co_return;
    }
    if (failure) {
        setIsAuthenticating(false);
        Q_EMIT failed(tr("Connexion échouée : %1").arg(*failure));
        co_return;
    }
    const quint64 generation = ++m_generation;
    const std::optional<QString> email = co_await storedText(GoogleAuth::instance().emailAccount);
    if (!self)
        co_return;
    if (generation == m_generation)
        setSignedInState(true, textFor(email));
    setIsAccountKnown(true);
    setIsAuthenticating(false);
}

void AccountController::signOut() {
    cancelSignIn();
    // Shown at once; the store is emptied behind it, in order before any later sign-in's
    // writes (the store runs its jobs one after the other).
    setSignedInState(false, QString());
    setIsAccountKnown(true);
    runSignOut();
}

QCoro::Task<> AccountController::runSignOut() {
    QPointer<AccountController> self(this);
    std::optional<QString> failure;
    try {
        co_await KeychainStore::remove(GoogleAuth::instance().refreshAccount);
        co_await KeychainStore::remove(GoogleAuth::instance().emailAccount);
    } catch (const KeychainError &e) {
        failure = e.description();
    }
    if (self && failure)
        Q_EMIT failed(tr("Déconnexion incomplète : %1").arg(*failure));
}

namespace {

QString sourceName(OAuthClient::Source source) {
    switch (source) {
    case OAuthClient::Source::environment:
        return QStringLiteral("environment");
    case OAuthClient::Source::imported:
        return QStringLiteral("imported");
    case OAuthClient::Source::builtIn:
        return QStringLiteral("builtIn");
    case OAuthClient::Source::none:
        break;
    }
    return {};
}

} // namespace

QCoro::Task<> AccountController::readOAuthClient() {
    QPointer<AccountController> self(this);
    const OAuthClient::Current current = co_await OAuthClient::current();
    if (self)
        setOAuthClientState(current.id, sourceName(current.source));
}

void AccountController::setOAuthClientState(const QString &id, const QString &source) {
    if (m_isOAuthClientKnown && id == m_oauthClientId && source == m_oauthClientSource)
        return;
    m_isOAuthClientKnown = true;
    m_oauthClientId = id;
    m_oauthClientSource = source;
    Q_EMIT oauthClientChanged();
}

void AccountController::setOAuthClientBusy(bool busy) {
    if (busy == m_isOAuthClientBusy)
        return;
    m_isOAuthClientBusy = busy;
    Q_EMIT oauthClientChanged();
}

void AccountController::setOAuthClientError(const QString &text) {
    if (text == m_oauthClientError)
        return;
    m_oauthClientError = text;
    Q_EMIT oauthClientChanged();
}

void AccountController::clearOAuthClientError() {
    setOAuthClientError(QString());
}

void AccountController::importOAuthClient(const QUrl &file) {
    if (m_isOAuthClientBusy)
        return;
    if (!file.isLocalFile()) {
        setOAuthClientError(tr("Choisis un fichier de ce poste : « %1 » n'en est pas "
                                           "un.")
                                .arg(file.toDisplayString()));
        return;
    }
    setOAuthClientBusy(true);
    setOAuthClientError(QString());
    runImportOAuthClient(file.toLocalFile());
}

void AccountController::setOAuthClient(const QString &id, const QString &secret) {
    if (m_isOAuthClientBusy)
        return;
    setOAuthClientBusy(true);
    setOAuthClientError(QString());
    runSetOAuthClient(id, secret);
}

void AccountController::forgetOAuthClient() {
    if (m_isOAuthClientBusy)
        return;
    setOAuthClientBusy(true);
    setOAuthClientError(QString());
    runForgetOAuthClient();
}

QCoro::Task<> AccountController::runImportOAuthClient(QString path) {
    QPointer<AccountController> self(this);
    std::optional<OAuthClient::Client> client;
    try {
        client = co_await OAuthClient::readClientFile(path);
    } catch (const std::exception &e) {
        if (self) {
            setOAuthClientError(describe(e));
            setOAuthClientBusy(false);
        }
        co_return;
    }
    if (self)
        co_await runSetOAuthClient(client->id, client->secret);
}

QCoro::Task<> AccountController::runSetOAuthClient(QString id, QString secret) {
    QPointer<AccountController> self(this);
    std::optional<QString> failure;
    // A sign-in belongs to the client that made it: with another client in use, Google no
    // longer honours it.
    const bool otherClient =
        m_oauthClientSource != QLatin1String("environment") && id.trimmed() != m_oauthClientId;
    try {
        const OAuthClient::Client client = OAuthClient::fromText(id, secret);
        co_await OAuthClient::store(client);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;
    if (failure) {
        setOAuthClientError(*failure);
        setOAuthClientBusy(false);
        co_return;
    }
    if (otherClient && (m_isSignedIn || m_isAuthenticating))
        signOut();
    co_await readOAuthClient();
    if (!self)
        co_return;
    setOAuthClientBusy(false);
    Q_EMIT oauthClientSaved();
}

QCoro::Task<> AccountController::runForgetOAuthClient() {
    QPointer<AccountController> self(this);
    signOut();
    std::optional<QString> failure;
    try {
        co_await OAuthClient::forget();
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;
    if (failure)
        setOAuthClientError(*failure);
    co_await readOAuthClient();
    if (self)
        setOAuthClientBusy(false);
}
