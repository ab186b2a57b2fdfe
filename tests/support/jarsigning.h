#pragma once

#include <QString>
#include <QStringList>

// Signs test bundles the way Android developers do, with the JDK's keytool and jarsigner
// (Debian's openjdk-17-jdk-headless), so that the signatures read back are real ones.
namespace JarSigning {

// The subject of the key the Android tools make for debug builds.
inline constexpr auto debugSubject = "CN=Android Debug,O=Android,C=US";

// Makes a keystore at `keystore` holding one 2048-bit RSA key, alias "key0", password
// "password", with this subject. False (with a warning) when keytool fails.
[[nodiscard]] bool makeKey(const QString &keystore, const QString &subject,
                           const QString &algorithm = QStringLiteral("RSA"));
// Signs the bundle in place with that key (`-sigfile NAME` and the like in `options`). False
// (with a warning) when jarsigner fails.
[[nodiscard]] bool sign(const QString &bundle, const QString &keystore,
                        const QStringList &options = {});
// Whether `jarsigner -verify` accepts the bundle's signature ("jar verified.").
[[nodiscard]] bool jarsignerVerifies(const QString &bundle);
// The SHA-256 and SHA-1 fingerprints `keytool -printcert -jarfile` gives for the bundle's
// signer, as it prints them; empty when it names none.
[[nodiscard]] QStringList keytoolFingerprints(const QString &bundle);
// The SHA-256 fingerprints of all the bundle's signers, as keytool prints them.
[[nodiscard]] QStringList keytoolSha256s(const QString &bundle);

} // namespace JarSigning
