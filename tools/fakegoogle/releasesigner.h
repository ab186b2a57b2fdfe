#pragma once

#include <QByteArray>
#include <QString>

// Signs release archives the way tools/package.sh does, for the demo's feed and for the tests
// and benchmarks, with a key pair made on the spot (never a key of a real release).
class ReleaseSigner {
public:
    // A new Ed25519 key pair.
    ReleaseSigner();
    // The key of a PEM file (as `openssl genpkey -algorithm ed25519` writes it); invalid() when
    // it cannot be read.
    explicit ReleaseSigner(const QString &privateKeyPemFile);
    ~ReleaseSigner();
    ReleaseSigner(const ReleaseSigner &) = delete;
    ReleaseSigner &operator=(const ReleaseSigner &) = delete;

    [[nodiscard]] bool isValid() const { return m_key != nullptr; }
    // Base64 of the 32 raw bytes: the value of VANTROVE_UPDATE_PUBLIC_KEY.
    [[nodiscard]] QString publicKeyBase64() const;
    // The private key as PEM, for tools/sign-release.sh.
    [[nodiscard]] QByteArray privateKeyPem() const;
    // Base64 signature of Updater::releaseMessage(version, sha256Hex).
    [[nodiscard]] QString sign(const QString &version, const QByteArray &sha256Hex) const;
    // The same for a file, hashed in chunks.
    [[nodiscard]] QString signFile(const QString &version, const QString &path) const;

    [[nodiscard]] static QByteArray sha256OfFile(const QString &path);

private:
    struct evp_pkey_st *m_key = nullptr;
};
