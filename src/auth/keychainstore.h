#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The credential store could not be used: none on the session bus, or it answered with an
// error. The description says what to do.
class KeychainError : public Error {
public:
    enum class Kind {
        unavailable, // no store, or the store failed
        refused,     // the user refused access (the keyring's prompt was dismissed)
    };

    static KeychainError unavailable(const QString &detail);
    static KeychainError refused();

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    KeychainError(Kind kind, QString description);
    Kind m_kind;
};

// The program's two small secrets in the system's credential store (the Secret Service), as
// items of service Settings::credentialService() keyed by account name.
//
// Every operation is a coroutine awaiting the store's own asynchronous job on the calling
// thread's event loop (the interface thread): nothing waits, and there is no time limit of
// ours. A keyring showing its unlock prompt keeps the caller waiting as long as the prompt is
// up; a store that does not answer at all keeps it waiting until it does. A store that is
// really unavailable, or that answers with an error, throws KeychainError at once.
namespace KeychainStore {

// The item's bytes; absent when there is no such item.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> get(QString account);
// Replaces the item in one write: no reader ever finds it absent, and a failed write keeps the
// old value.
[[nodiscard]] QCoro::Task<> set(QByteArray value, QString account);
[[nodiscard]] QCoro::Task<> setString(QString value, QString account);
// delete(account:) — named remove because delete is a keyword. No such item is no error.
[[nodiscard]] QCoro::Task<> remove(QString account);

} // namespace KeychainStore
