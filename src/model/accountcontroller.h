#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class SignInAttempt;

// The Google account: whether one is signed in, the text the account control shows, sign-in
// (cancellable), sign-out, and the OAuth client the sign-in uses (imported from Google's file,
// typed in, or forgotten). Every credential-store access is awaited, never waited for: until
// the stored token has been read at start-up the state is not known (isAccountKnown false) and
// the account control shows neither "signed in" nor "sign in".
class AccountController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    // False until the stored sign-in state has been read at start-up.
    Q_PROPERTY(bool isAccountKnown READ isAccountKnown NOTIFY isAccountKnownChanged)
    // The account control's text: the stored e-mail, else "Connecté". Read from the credential
    // store only when the signed-in state is set, never while drawing.
    Q_PROPERTY(QString accountText READ accountText NOTIFY accountTextChanged)
    Q_PROPERTY(bool isWaitingForStore READ isWaitingForStore NOTIFY signInHintChanged)
    Q_PROPERTY(QString signInAddress READ signInAddress NOTIFY signInHintChanged)
    Q_PROPERTY(bool hasOAuthClient READ hasOAuthClient NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientId READ oauthClientId NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientSource READ oauthClientSource NOTIFY oauthClientChanged)
    Q_PROPERTY(bool isOAuthClientBusy READ isOAuthClientBusy NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientError READ oauthClientError NOTIFY oauthClientChanged)

public:
    explicit AccountController(QObject *parent = nullptr);
    ~AccountController() override;

    [[nodiscard]] bool isSignedIn() const { return m_isSignedIn; }
    [[nodiscard]] bool isAuthenticating() const { return m_isAuthenticating; }
    [[nodiscard]] bool isAccountKnown() const { return m_isAccountKnown; }
    // The stored e-mail, else "Connecté"; empty when signed out.
    [[nodiscard]] QString accountText() const { return m_accountText; }
    // True once the credential store has kept the account control waiting for a while (it may
    // be asking for its password in a dialog behind the window).
    [[nodiscard]] bool isWaitingForStore() const { return m_isWaitingForStore; }
    // The consent page's address while a sign-in waits for a browser that could not be
    // started; empty otherwise.
    [[nodiscard]] QString signInAddress() const { return m_signInAddress; }

    // Reads the sign-in state from the credential store.
    void start();
    // Opens Google's consent page with xdg-open (DesktopBrowser), which also says when no
    // browser could take it, rather than through QDesktopServices, which only says whether one
    // could be started. The application's shell does this once.
    void useDesktopBrowser();

    Q_INVOKABLE void signIn();
    // Ends the running attempt at once, with no message; a later signIn() starts afresh.
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void signOut();

    // The OAuth client. Known once start() has read it; until then hasOAuthClient is false and
    // a sign-in finds out for itself.
    [[nodiscard]] bool hasOAuthClient() const { return !m_oauthClientId.isEmpty(); }
    // The identifier in use; empty when there is none.
    [[nodiscard]] QString oauthClientId() const { return m_oauthClientId; }
    // Where it comes from: "environment", "imported", "builtIn", or empty.
    [[nodiscard]] QString oauthClientSource() const { return m_oauthClientSource; }
    // True while a client is being read, kept or forgotten: other changes wait for its end.
    [[nodiscard]] bool isOAuthClientBusy() const { return m_isOAuthClientBusy; }
    // Why the last import, entry or removal failed, for the client dialog; empty otherwise.
    [[nodiscard]] QString oauthClientError() const { return m_oauthClientError; }

    // Reads the client file Google's console downloads (client_secret_….json) and keeps it.
    Q_INVOKABLE void importOAuthClient(const QUrl &file);
    // Keeps an identifier and secret typed or pasted in.
    Q_INVOKABLE void setOAuthClient(const QString &id, const QString &secret);
    // Removes the imported client and signs out: the stored sign-in belongs to that client.
    Q_INVOKABLE void forgetOAuthClient();
    Q_INVOKABLE void clearOAuthClientError();

Q_SIGNALS:
    void isSignedInChanged();
    void isAuthenticatingChanged();
    void isAccountKnownChanged();
    void accountTextChanged();
    void signInHintChanged();
    // A failure to show in the message line.
    void failed(const QString &message);
    void oauthClientChanged();
    // A sign-in was asked for while no OAuth client is configured: the window shows the
    // client dialog instead.
    void oauthClientRequested();
    // A client was kept: the dialog closes.
    void oauthClientSaved();

private:
    void setSignedInState(bool signedIn, const QString &text);
    void setIsAuthenticating(bool value);
    void setIsAccountKnown(bool value);
    void setAccountText(const QString &text);
    void setSignInAddress(const QString &address);
    void updateStoreWait();
    void watch(const std::shared_ptr<SignInAttempt> &attempt);

    QCoro::Task<> readSignedInState();
    QCoro::Task<> runSignIn(std::shared_ptr<SignInAttempt> attempt);
    QCoro::Task<> runSignOut();
    QCoro::Task<> readOAuthClient();
    QCoro::Task<> runImportOAuthClient(QString path);
    QCoro::Task<> runSetOAuthClient(QString id, QString secret);
    QCoro::Task<> runForgetOAuthClient();
    void setOAuthClientState(const QString &id, const QString &source);
    void setOAuthClientBusy(bool busy);
    void setOAuthClientError(const QString &text);

    bool m_isSignedIn = false;
    bool m_isAuthenticating = false;
    bool m_isAccountKnown = false;
    QString m_accountText;
    bool m_isWaitingForStore = false;
    QString m_signInAddress;
    // What waits for the store now: the start-up read, the running sign-in attempt.
    bool m_startupWaitsForStore = false;
    bool m_attemptWaitsForStore = false;
    QTimer m_storeWaitDelay;
    std::shared_ptr<SignInAttempt> m_attempt;
    bool m_isOAuthClientKnown = false;
    QString m_oauthClientId;
    QString m_oauthClientSource;
    bool m_isOAuthClientBusy = false;
    QString m_oauthClientError;
    // Bumped at each change of the signed-in state: a read of the store that started before
    // it does not apply its answer after it.
    quint64 m_generation = 0;
};
