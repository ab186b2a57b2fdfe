#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// A certificate authority made for one test run, in a temporary folder, never installed
// anywhere: its certificate goes to VANTROVE_CA_FILE (or curl's --cacert) and it issues server
// certificates for the local TLS servers, including broken ones.
class TestAuthority {
public:
    enum class Flaw {
        none,
        expired,    // valid until yesterday
        wrongName,  // for another host name than the loopback's
        selfSigned, // signed by its own key, not by the authority
    };

    struct Issued {
        QString certificatePath; // PEM
        QString keyPath;         // PEM, unencrypted
    };

    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    [[nodiscard]] bool isValid() const { return !m_caPath.isEmpty(); }
    // The authority's certificate, PEM.
    [[nodiscard]] QString certificatePath() const { return m_caPath; }
    // A server certificate for 127.0.0.1, ::1 and localhost (or, when wrongName, only for
    // "elsewhere.invalid").
    [[nodiscard]] Issued issue(Flaw flaw = Flaw::none);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    void *m_key = nullptr;  // EVP_PKEY
    void *m_cert = nullptr; // X509
    QString m_caPath;
    int m_serial = 1;
};
