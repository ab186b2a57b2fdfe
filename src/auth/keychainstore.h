#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The program's two small secrets in the system's credential store (the Secret Service), as
// items of service Settings::credentialService() keyed by account name. Synchronous and
// callable from any thread; every wait is bounded. Reads that fail for any reason (no such
// item, no store, a locked keyring, a time-out) are absent; writes and deletions fail silently.
namespace KeychainStore {

[[nodiscard]] std::optional<QByteArray> get(const QString &account);
// Replaces by deleting, then adding.
void set(const QByteArray &value, const QString &account);
void setString(const QString &value, const QString &account);
// delete(account:) — named remove because delete is a keyword.
void remove(const QString &account);

} // namespace KeychainStore
