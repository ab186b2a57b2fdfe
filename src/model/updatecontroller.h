#pragma once

#include "updater.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>

// Self-update: the feed check (silent at start-up, with a message when asked for) and the
// installation of an offered version.
class UpdateController : public QObject {
    Q_OBJECT
    // The offered version: a map of version, url, sha256 and notes; undefined when none.
    Q_PROPERTY(QVariant pendingUpdate READ pendingUpdateVariant NOTIFY pendingUpdateChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY updateProgressChanged)
    // Installed by the package manager: an offer is only announced, the package manager
    // installs it; nothing is downloaded or replaced.
    Q_PROPERTY(bool updatesByPackageManager READ updatesByPackageManager CONSTANT)
    // The offer may be installed by the program: false for a packaged install, and once the
    // installation of this version was refused (its archive, signature or checksum, or a
    // program that cannot replace itself): trying again would meet the same refusal.
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY canInstallChanged)

public:
    // installTarget: where an update is installed and how the program then quits.
    explicit UpdateController(Updater::InstallTarget installTarget, QObject *parent = nullptr);

    [[nodiscard]] std::optional<Updater::Manifest> pendingUpdate() const { return m_pendingUpdate; }
    [[nodiscard]] bool isUpdating() const { return m_isUpdating; }
    // The downloaded fraction of the archive while updating: 0 to 1, or -1 when unknown.
    [[nodiscard]] double updateProgress() const { return m_updateProgress; }
    [[nodiscard]] bool updatesByPackageManager() const {
        return m_installTarget.kind == Updater::InstallKind::packageManager;
    }
    [[nodiscard]] bool canInstall() const;

    // Reports a failed swap of the previous run once, then starts the silent check; neither is
    // awaited.
    void start();

    void setPendingUpdate(const std::optional<Updater::Manifest> &update);
    Q_INVOKABLE void checkForUpdates(bool silent);
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void dismissUpdate() { setPendingUpdate(std::nullopt); }
    // Stops a running download; the offer stays, with no message.
    Q_INVOKABLE void cancelUpdate();

Q_SIGNALS:
    void pendingUpdateChanged();
    void isUpdatingChanged();
    void updateProgressChanged();
    void canInstallChanged();
    // A text for the message line.
    void message(const QString &text);

private:
    [[nodiscard]] QVariant pendingUpdateVariant() const;
    void setIsUpdating(bool value);
    void setUpdateProgress(double value);
    QCoro::Task<> reportLastFailure();
    QCoro::Task<> runCheck(bool silent);
    QCoro::Task<> runInstall(Updater::Manifest manifest);

    std::optional<Updater::Manifest> m_pendingUpdate;
    bool m_isUpdating = false;
    double m_updateProgress = -1;
    std::shared_ptr<Http::CancelToken> m_cancel;
    Updater::InstallTarget m_installTarget;
    // The version whose installation was refused, if any.
    std::optional<QString> m_refusedVersion;
};
