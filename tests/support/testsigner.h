#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// A JAR signature made in the process with OpenSSL, as jarsigner makes one (MANIFEST.MF with each
// member's SHA-256, a .SF over it, a detached PKCS#7 block over the .SF): fast enough for every
// test bundle, and accepted by `jarsigner -verify`.
namespace TestSigner {

enum class Key {
    release, // CN=Vantrove Test Release
    debug,   // CN=Android Debug, as the Android tools' debug key
};

// The META-INF members that sign these members with the key; empty when OpenSSL failed.
[[nodiscard]] QList<std::pair<QString, QByteArray>>
signatureMembers(const QList<std::pair<QString, QByteArray>> &members, Key key = Key::release);

// A detached PKCS#7 block over `content` made with the key of a keystore that
// JarSigning::makeKey() wrote (PKCS#12, password "password"), as jarsigner makes one for a .SF:
// to sign again a signature file that a test changed. Empty when OpenSSL failed.
[[nodiscard]] QByteArray blockWithKeystore(const QByteArray &content, const QString &keystore);

} // namespace TestSigner
