#pragma once

#include "builditem.h"
#include "bundledetails.h"
#include "error.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The check of a bundle before it is sent: what Play would refuse after the whole upload is
// found before the first byte leaves. Blocking problems end the send; warnings are shown and the
// send goes on.
namespace Preflight {

enum class Kind {
    notSigned,
    signatureInvalid,
    debuggable,
    debugCertificate,
    versionCodeUsed,
    targetSdkTooLow,
    pageSize16k,    // a 64-bit library aligned below 16 KB, target 35 or higher
    missing64Bit,   // 32-bit native code without its 64-bit counterpart
    exportedMissing, // a component with an intent filter and no android:exported, target 31+
    moduleTooLarge  // a module, or the install-time total, past Play's download size limits
};

struct Problem {
    Kind kind = Kind::notSigned;
    QString text; // French, says what to do
    // versionCodeUsed: the code, and whether Play holds this very bundle (same SHA-256).
    std::optional<qint64> versionCode;
    bool sameBundle = false;
    // targetSdkTooLow: the bundle's target (absent: none declared) and Play's minimum.
    std::optional<qint64> targetSdk;
    qint64 requiredTargetSdk = 0;
    // What the problem names: the libraries, the ABIs, the components or the modules.
    QStringList subjects;

    bool operator==(const Problem &) const = default;
};

// The name a problem goes by in `vantrove-cli send`'s JSON ("unsigned", "debuggable", …).
[[nodiscard]] QString kindName(Kind kind);

struct Findings {
    QList<Problem> problems;
    QStringList warnings;
    QStringList information; // only shown with the details, never asked about
};

// What the bundle says by itself (no network): unsigned, a signature that does not hold (as
// jarsigner checks it: a member, the manifest or a signature file changed after signing),
// debuggable, the debug certificate, a target below Play's requirement on `today` (for the
// form factor the manifest or the track, e.g. "wear:production", says), and the rules of Play's
// table (PlayRules: native code, exported components, declared permissions, sizes; see
// playrulechecks.h); members that no signature covers (a warning); and the warnings against the
// package's last bundle sent from the history (`lastSent`, see lastSentOf()): another
// certificate, new permissions, minSdk raised, 20 % bigger.
//
// For internal app sharing (Mode::internalSharing), the checks as Play applies them there:
// Google's page on internal app sharing takes debuggable bundles and bundles signed with any key
// (Play signs them again with a key of its own), so neither is a problem, and the version code
// needs not be new; the signature must still hold and the manifest still read, and nothing is
// compared with the last bundle sent (no release follows it).
enum class Mode { release, internalSharing };
[[nodiscard]] Findings ofBundle(const BundleDetails &details, const std::optional<BuildItem> &lastSent,
                                QDate today, const QString &track = {},
                                Mode mode = Mode::release);

// Whether Play has a bundle of this version code.
[[nodiscard]] bool isUsed(const QList<PlayBundle> &onPlay, qint64 versionCode);
// What Play's answer adds: a version code already used (with sameBundle when that bundle on Play
// has `sha256`, the bundle's own, lower-case hex: only needed when isUsed()), a version code not
// above the highest of the chosen track's releases (when the track was read).
void addPlayFindings(Findings &findings, qint64 versionCode, const QList<PlayBundle> &onPlay,
                     const std::optional<QList<TrackRelease>> &track, const QString &trackLabel,
                     const QString &sha256);

// The newest row of the package sent from this history, other than `row` itself.
[[nodiscard]] std::optional<BuildItem> lastSentOf(const QList<BuildItem> &history,
                                                  const BuildItem &row);

// The row with what the next check of its package compares with (certificate, SDK levels,
// permissions, size).
[[nodiscard]] BuildItem withDetails(BuildItem row, const BundleDetails &details);

// BundleDetailsReader::read() on the thread pool (it waits for unzip); throws what it throws.
[[nodiscard]] QCoro::Task<BundleDetails> readDetails(QUrl url);

// The one-line summary of blocking problems for a row ("Non signé · Débogable"); empty when
// there is none.
[[nodiscard]] QString summaryOf(const QList<Problem> &problems);

// Thrown by the window's send when its warnings were not accepted: nothing was uploaded.
class Declined : public Error {
public:
    Declined();
};

// Thrown by the send when a blocking problem was found: nothing was uploaded.
class Refused : public Error {
public:
    explicit Refused(QList<Problem> problems);
    [[nodiscard]] const QList<Problem> &problems() const { return m_problems; }

private:
    QList<Problem> m_problems;
};

} // namespace Preflight
