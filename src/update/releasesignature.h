#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Releases are signed with Ed25519. OpenSSL 3.0 signs and verifies Ed25519 in one shot over the
// whole message, so what is signed is a short statement naming the version and the archive's
// SHA-256, never the archive itself: verifying a release of any size then holds a few hundred
// bytes, not the archive, in memory.
namespace Updater {

// "vantrove-release-v1\nversion=<version>\nsha256=<64 lower-case hex digits>\n", in UTF-8.
[[nodiscard]] QByteArray releaseMessage(const QString &version, const QByteArray &sha256Hex);

// The release public key: base64 of the 32 raw bytes of an Ed25519 key. Compiled in from the
// CMake setting VANTROVE_UPDATE_PUBLIC_KEY, overridden by the environment variable of the same
// name. Empty: none, and no update can be installed.
[[nodiscard]] QString releasePublicKey();

// Throws UpdaterError: noPublicKey or invalidPublicKey for the key, missingSignature when the
// feed gave none, badSignature when it does not verify.
void verifyRelease(const QString &version, const QByteArray &sha256Hex,
                   const std::optional<QString> &signatureBase64, const QString &publicKeyBase64);

} // namespace Updater
