#pragma once

#include "error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Http {
class CancelToken;
}

// The update feed, the version comparison and the installation of a new version.
namespace Updater {

// One update offer read from the feed.
struct Manifest {
    QString version;
    QString url;
    std::optional<QString> sha256;
    std::optional<QString> notes;
    // Base64 Ed25519 signature of releaseMessage(version, sha256 of the archive).
    std::optional<QString> signature;

    bool operator==(const Manifest &) const = default;
};

class UpdaterError : public Error {
public:
    enum class Kind {
        badArchive,   // "Archive invalide (<detail>)"
        badURL,       // "Lien de mise à jour invalide"
        checksum,     // "Somme de contrôle invalide (archive corrompue)"
        notInBundle,  // the program does not run from a <Name>.app folder: nothing to replace
        badSignature, // "Signature invalide", or absent from the feed
        noPublicKey,  // no usable release key is configured: nothing can be verified
        diskFull,     // "Espace disque insuffisant …"
        packageManaged, // installed by the package manager, which alone updates it
        feedRefused,    // the feed's server answered with an error status or a redirect
    };

    static UpdaterError badArchive(const QString &detail);
    static UpdaterError badURL();
    // The feed's server answered with an error status or a redirect: the text names it.
    static UpdaterError feedRefused(const QString &description);
    static UpdaterError checksum();
    static UpdaterError notInBundle();
    static UpdaterError packageManaged();
    static UpdaterError badSignature();
    static UpdaterError missingSignature();
    static UpdaterError noPublicKey();
    static UpdaterError invalidPublicKey();
    // `needed` and `available` in bytes; a negative `needed` when not known.
    static UpdaterError diskFull(const QString &folder, qint64 needed, qint64 available);

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    UpdaterError(Kind kind, QString description);
    Kind m_kind;
};

// Fetches and reads the feed of Settings::updateFeedUrl(). Throws UpdaterError::badURL,
// UpdaterError::feedRefused for an answer whose status is not a success (a redirect included),
// the HTTP client's TransportError, or an Error describing why the body is not the feed
// document.
[[nodiscard]] QCoro::Task<Manifest> fetchManifest();

// The compiled-in version of the program, "0" when empty.
[[nodiscard]] QString currentVersion();
[[nodiscard]] bool isNewer(const QString &remote);
[[nodiscard]] bool isNewer(const QString &remote, const QString &current);

// How the running program was installed, which decides how it is updated.
enum class InstallKind {
    bundle,         // its own <Name>.app folder: it replaces itself (performUpdate)
    packageManager, // a system package (/usr/bin, /usr/lib/vantrove): the package manager updates
                    // it, and the program never downloads or replaces anything
    other,          // a build tree, a copy elsewhere: nothing to replace
};
// The install of a program whose file is in `programFolder` (absolute, links resolved, as
// QCoreApplication::applicationDirPath() gives it).
[[nodiscard]] InstallKind installKindOf(const QString &programFolder);
// The <Name>.app folder whose bin/ is `programFolder`, or none.
[[nodiscard]] std::optional<QString> bundleOf(const QString &programFolder);

// Where the running program is installed and how it is asked to quit; the defaults are the
// real ones (the <Name>.app folder holding bin/vantrove, or none; QCoreApplication::quit()).
struct InstallTarget {
    std::optional<QString> runningBundlePath;
    std::function<void()> quit;
    // The process the swap waits for before it touches the install; 0: this program.
    qint64 processId = 0;
    InstallKind kind = InstallKind::other;
};
[[nodiscard]] InstallTarget currentInstallTarget();

// What the window gives an installation besides the offer.
struct UpdateOptions {
    // Called on the interface thread with the fraction of the archive received, 0 to 1; -1 when
    // the server gives no length.
    std::function<void(double fraction)> onProgress;
    // Cancels the download (and anything before the swap is started): the installation then
    // fails with Http::Cancelled, "Téléchargement annulé".
    std::shared_ptr<Http::CancelToken> cancel;
    // A download that receives nothing for this long fails with Http::TimedOut,
    // "Délai d'attente dépassé".
    int idleTimeoutSeconds = 30;
};

// The largest archive accepted.
constexpr qint64 maxArchiveBytes = qint64(4) << 30;

// Downloads the offered archive into a work folder beside the installed bundle (hashing it as it
// arrives; the folder locked, see worklock.h), checks its checksum, then its signature, checks
// that its extraction fits on the disk, extracts it there, checks the new bundle (real folders,
// an executable bin/vantrove, bin/vantrove-cli --version giving the offered version), then
// starts the swap script (handing it the lock) and asks the program to quit. The script
// exchanges the bundles once this process has exited, keeps the new one only once it reports
// that it is up, and logs what it did (swapLogPath()); the install keeps its path and name. Any
// failure before the script starts removes the work folder and leaves the install untouched.
// Throws UpdaterError (diskFull for a full disk), Http::TransportError (Http::TimedOut),
// Http::Cancelled or an Error.
[[nodiscard]] QCoro::Task<void> performUpdate(Manifest manifest);
[[nodiscard]] QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target);
[[nodiscard]] QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target,
                                              UpdateOptions options);

// For a window started by an update's swap script, as the program starts (before anything else
// can start a child): the file the script named in VANTROVE_UPDATE_READY_FILE, or an empty text;
// the variable is unset either way, so that no program this one starts reports for it.
[[nodiscard]] QString takeReadyFile();
// Once the window's event loop runs: writes this process's id to that file, which tells the
// script that the new version is up (without it the script puts the old version back). Does
// nothing for an empty path.
void reportStarted(const QString &readyFile);

// The swap script's log: $XDG_DATA_HOME/Vantrove/update.log.
[[nodiscard]] QString swapLogPath();

// Reads the log of the last swap, once, at start-up: "Mise à jour échouée : <reason>" when that
// swap failed or was interrupted before this version was in place, otherwise nothing. The log is
// then archived as update.log.1 (replacing an older one), so the message is shown once. The
// disk is read off the interface thread.
[[nodiscard]] QCoro::Task<std::optional<QString>> takeLastUpdateFailure();

// What earlier updates left beside the bundle, removed on a worker thread; returns the names.
// A work folder (.vantrove-update-*) goes once nobody holds its lock (a live download or swap
// holds it, see worklock.h), whatever its age; one without a lock file only once it is older
// than unlockedWorkFolderAge (it may be in the making). Old copies of this bundle
// (<name>.old-*) go only when no work folder is in use: they may be an update's way back.
inline constexpr std::chrono::minutes unlockedWorkFolderAge{10};
QCoro::Task<QStringList> removeUpdateLeftovers(QString runningBundlePath);
// The same decision on a log's text, for the running version.
[[nodiscard]] std::optional<QString> updateFailureInLog(const QString &log,
                                                        const QString &runningVersion);

} // namespace Updater
