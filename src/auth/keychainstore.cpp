#include "keychainstore.h"

#include "settings.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

KeychainError::KeychainError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

KeychainError KeychainError::unavailable(const QString &detail) {
    QString text =
        QCoreApplication::translate("KeychainStore", "Le trousseau du système est indisponible");
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return {Kind::unavailable,
            text + QCoreApplication::translate(
                       "KeychainStore", ". Déverrouille ou installe un trousseau (GNOME Keyring, "
                                        "KWallet) puis réessaie.")};
}

KeychainError KeychainError::refused() {
    return {Kind::refused,
            QCoreApplication::translate(
                "KeychainStore", "Accès au trousseau refusé. Réessaie et autorise l'accès quand le "
                                 "trousseau le demande.")};
}

namespace {

// libsecret gives up on a Secret Service call that gets no reply after 25 s (GDBus's default
// reply time-out) and reports it as an ordinary failure. An unlock prompt does not count: the
// call that opens it is answered at once and the prompt's outcome comes later as a signal. So
// a failure that took this long means a store that is alive but not answering (stopped,
// swapping, stuck behind another client), not one that is missing: the job is started again
// instead of turning a slow keyring into "absent" or into an error.
constexpr std::chrono::milliseconds noReplyFailure = 20s;

template <typename JobType> JobType *makeJob(const QString &service, const QString &account) {
    auto *job = new JobType(service);
    // Deleted by run() once read: when the coroutine resumes is up to QCoro.
    job->setAutoDelete(false);
    // Secrets never go to a plain-text file when no credential store is reachable.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Runs one job to its end; JobType's setup (the value to write) is done by prepare.
// The outcome travels through a shared slot rather than as the awaited value: GCC 12 destroys
// a non-trivial value returned by co_await twice in some forms.
template <typename JobType>
QCoro::Task<> run(QString service, QString account, std::shared_ptr<Outcome> outcome,
                  QByteArray value = {}) {
    for (;;) {
        JobType *job = makeJob<JobType>(service, account);
        if constexpr (std::is_same_v<JobType, QKeychain::WritePasswordJob>)
            job->setBinaryData(value);
        QElapsedTimer clock;
        clock.start();
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        outcome->error = job->error();
        outcome->errorString = job->errorString();
        outcome->data.clear();
        if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
            if (outcome->error == QKeychain::NoError)
                outcome->data = job->binaryData();
        }
        job->deleteLater();
        const bool noReply =
            outcome->error == QKeychain::OtherError && clock.elapsed() >= noReplyFailure.count();
        if (!noReply)
            co_return;
    }
}

[[noreturn]] void fail(const Outcome &outcome) {
    if (outcome.error == QKeychain::AccessDeniedByUser)
        throw KeychainError::refused();
    if (outcome.error == QKeychain::NoBackendAvailable)
        throw KeychainError::unavailable(QString());
    throw KeychainError::unavailable(outcome.errorString);
}

QCoro::Task<> removeItem(QString service, QString account) {
    auto outcome = std::make_shared<Outcome>();
    co_await run<QKeychain::DeletePasswordJob>(service, account, outcome);
    if (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound)
        fail(*outcome);
}

} // namespace

namespace KeychainStore {

QCoro::Task<std::optional<QByteArray>> get(QString account) {
    // The service is read at each call: the tests and the demo change it at run time.
    auto outcome = std::make_shared<Outcome>();
    co_await run<QKeychain::ReadPasswordJob>(Settings::credentialService(), account, outcome);
    if (outcome->error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (outcome->error != QKeychain::NoError)
        fail(*outcome);
    co_return outcome->data;
}

QCoro::Task<> set(QByteArray value, QString account) {
    const QString service = Settings::credentialService();
    // One write, never a delete first: the Secret Service stores an item whose attributes match
    // an existing one in its place (libsecret's store asks for replace), so there is no moment
    // without the item, and a write that fails leaves the old value as it was.
    auto outcome = std::make_shared<Outcome>();
    co_await run<QKeychain::WritePasswordJob>(service, account, outcome, value);
    if (outcome->error != QKeychain::NoError)
        fail(*outcome);
}

QCoro::Task<> setString(QString value, QString account) {
    co_await set(value.toUtf8(), account);
}

QCoro::Task<> remove(QString account) {
    co_await removeItem(Settings::credentialService(), account);
}

} // namespace KeychainStore
