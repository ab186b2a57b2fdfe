#pragma once

#include "error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The update feed, the version comparison and the installation of a new version.
namespace Updater {

// One update offer read from the feed.
struct Manifest {
    QString version;
    QString url;
    std::optional<QString> sha256;
    std::optional<QString> notes;

    bool operator==(const Manifest &) const = default;
};

class UpdaterError : public Error {
public:
    enum class Kind {
        badArchive,  // "Archive invalide (<detail>)"
        badURL,      // "Lien de mise à jour invalide"
        checksum,    // "Somme de contrôle invalide (archive corrompue)"
        notInBundle, // the program does not run from a <Name>.app folder: nothing to replace
    };

    static UpdaterError badArchive(const QString &detail);
    static UpdaterError badURL();
    static UpdaterError checksum();
    static UpdaterError notInBundle();

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    UpdaterError(Kind kind, QString description);
    Kind m_kind;
};

// Fetches and reads the feed of Settings::updateFeedUrl(). Throws UpdaterError::badURL, the HTTP
// client's TransportError, or an Error describing why the body is not the feed document.
[[nodiscard]] QCoro::Task<Manifest> fetchManifest();

// The compiled-in version of the program, "0" when empty.
[[nodiscard]] QString currentVersion();
[[nodiscard]] bool isNewer(const QString &remote);
[[nodiscard]] bool isNewer(const QString &remote, const QString &current);

// Where the running program is installed and how it is asked to quit; the defaults are the
// real ones (the <Name>.app folder holding bin/vantrove, or none; QCoreApplication::quit()).
struct InstallTarget {
    std::optional<QString> runningBundlePath;
    std::function<void()> quit;
};
[[nodiscard]] InstallTarget currentInstallTarget();

// Downloads, verifies and extracts the offered archive, writes and starts the swap script, then
// asks the program to quit. Throws UpdaterError or a platform Error.
[[nodiscard]] QCoro::Task<void> performUpdate(Manifest manifest);
[[nodiscard]] QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target);

} // namespace Updater
