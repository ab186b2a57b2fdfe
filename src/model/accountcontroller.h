#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class SignInAttempt;

// The Google account: whether one is signed in, the text the account control shows, sign-in
// (cancellable), sign-out. Every credential-store access is awaited, never waited for: until
// the stored token has been read at start-up the state is not known (isAccountKnown false) and
// the account control shows neither "signed in" nor "sign in".
class AccountController : public QObject {
    Q_OBJECT

public:
    explicit AccountController(QObject *parent = nullptr);
    ~AccountController() override;

    [[nodiscard]] bool isSignedIn() const { return m_isSignedIn; }
    [[nodiscard]] bool isAuthenticating() const { return m_isAuthenticating; }
    [[nodiscard]] bool isAccountKnown() const { return m_isAccountKnown; }
    // The stored e-mail, else "Connecté"; empty when signed out.
    [[nodiscard]] QString accountText() const { return m_accountText; }

    // Reads the sign-in state from the credential store.
    void start();
    // Sets the state as known from elsewhere; the account text is read again.
    void setIsSignedIn(bool signedIn);

    void signIn();
    // Ends the running attempt at once, with no message; a later signIn() starts afresh.
    void cancelSignIn();
    void signOut();

Q_SIGNALS:
    void isSignedInChanged();
    void isAuthenticatingChanged();
    void isAccountKnownChanged();
    void accountTextChanged();
    // A failure to show in the message line.
    void failed(const QString &message);

private:
    void setSignedInState(bool signedIn, const QString &text);
    void setIsAuthenticating(bool value);
    void setIsAccountKnown(bool value);
    void setAccountText(const QString &text);

    QCoro::Task<> readSignedInState();
    QCoro::Task<> refreshAccountText();
    QCoro::Task<> runSignIn(std::shared_ptr<SignInAttempt> attempt);
    QCoro::Task<> runSignOut();

    bool m_isSignedIn = false;
    bool m_isAuthenticating = false;
    bool m_isAccountKnown = false;
    QString m_accountText;
    std::shared_ptr<SignInAttempt> m_attempt;
    // Bumped at each change of the signed-in state: a read of the store that started before
    // it does not apply its answer after it.
    quint64 m_generation = 0;
};
