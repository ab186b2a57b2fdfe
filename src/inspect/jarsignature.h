#pragma once

#include "jarmanifest.h"
#include "memberstream.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The JAR signature of a bundle (META-INF/MANIFEST.MF, and per signer META-INF/*.SF with its
// PKCS#7 block *.RSA, *.EC or *.DSA), as the signing tools of Android write it and Play checks
// it, checked the way `jarsigner -verify` checks it.
struct BundleSigning {
    // A signature block and its signature file are in META-INF.
    bool isSigned = false;
    // The signature holds completely: a signer's block signs its signature file, whose digests
    // match the manifest, whose digests match every member it lists (the certificate's chain
    // is not looked at: upload keys are self-signed).
    bool verified = false;
    // The signer's certificate (of the first signer that verifies, else of the first block that
    // reads): SHA-256 and SHA-1 of its DER form, upper-case hex bytes joined by colons, as
    // `keytool -printcert` prints them; empty when none could be read.
    QString certSha256;
    QString certSha1;
    // "CN=…, OU=…, O=…, C=…", most specific first, as keytool prints it.
    QString subject;
    QDateTime notAfter; // UTC; invalid when unknown
    // Signed with the key the Android tools make for debug builds (CN=Android Debug).
    bool debugCertificate = false;
    // Why the signature does not hold, in French, naming the first member that differs; empty
    // when it holds.
    QString problem;
    // Members that no signature covers (added after signing, or left out of it), in the
    // archive's order; empty when the signature does not hold.
    QStringList unsignedEntries;

    bool operator==(const BundleSigning &) const = default;
};

// One signer's members as read from the archive.
struct JarSignerFiles {
    QString file;  // META-INF/<name>.SF
    QString block; // META-INF/<name>.RSA, .EC or .DSA
    QByteArray signatureFile;
    QByteArray blockBytes;
    // Past maxSignatureMember: not read, and the signer counts as unreadable.
    bool tooLarge = false;
};

namespace JarSignature {

// A signing member (the manifest, a signature file or block) larger than this is no signature:
// jarsigner takes such a signer as unreadable too.
inline constexpr qint64 maxSignatureMember = 16'000'000;

// Whether a member's name is one of the signature's own (META-INF/MANIFEST.MF, *.SF, *.RSA,
// *.DSA, *.EC, SIG-*, directly in META-INF, without case): those are no content to cover.
[[nodiscard]] bool isSigningRelated(const QString &name);

// The certificate and the PKCS#7 check of one block over its signature file, alone.
[[nodiscard]] BundleSigning signingOf(const QByteArray &block, const QByteArray &signatureFile);

// The signature files checked against their blocks and the manifest (absent: none in the
// archive, or more than one). `holds` when at least one signer verifies and none is broken: the
// members' digests are then to be checked by MemberDigests.
struct Check {
    BundleSigning signing;
    bool holds = false;
    QSet<QString> covered; // the member names that a verifying signer covers
};
[[nodiscard]] Check check(const std::optional<QByteArray> &manifest,
                          const QList<JarSignerFiles> &signers);

// Hashes each member that the manifest lists with the algorithms it names there, and compares.
class MemberDigests : public MemberVisitor {
public:
    explicit MemberDigests(const QByteArray &manifest);
    ~MemberDigests() override;
    MemberDigests(const MemberDigests &) = delete;
    MemberDigests &operator=(const MemberDigests &) = delete;

    void begin(const ZipMember &member) override;
    void bytes(QByteArrayView piece) override;
    void end(const ZipMember &member) override;

    // The first member whose bytes differ from the manifest's digest, in French; empty when
    // none does.
    [[nodiscard]] const QString &mismatch() const { return m_mismatch; }
    // The members whose digests were all found equal.
    [[nodiscard]] const QSet<QString> &matched() const { return m_matched; }

private:
    struct Pending;
    JarManifest m_manifest;
    QList<Pending *> m_pending;
    QString m_mismatch;
    QSet<QString> m_matched;
};

// The check completed with the members' digests: verified, or the first member that differs;
// the members no signature covers.
[[nodiscard]] BundleSigning completed(const Check &check, const MemberDigests &digests,
                                      const QList<ZipMember> &members);

} // namespace JarSignature
