#include "updatecontroller.h"

#include "error.h"

#include <QPointer>

UpdateController::UpdateController(Updater::InstallTarget installTarget, QObject *parent)
    : QObject(parent)
    , m_installTarget(std::move(installTarget)) {}

void UpdateController::setPendingUpdate(const std::optional<Updater::Manifest> &update) {
    const bool same =
        update.has_value() == m_pendingUpdate.has_value() &&
        (!update ||
         (update->version == m_pendingUpdate->version && update->url == m_pendingUpdate->url &&
          update->sha256 == m_pendingUpdate->sha256 && update->notes == m_pendingUpdate->notes));
    if (same)
        return;
    m_pendingUpdate = update;
    Q_EMIT pendingUpdateChanged();
}

void UpdateController::setIsUpdating(bool value) {
    if (value == m_isUpdating)
        return;
    m_isUpdating = value;
    Q_EMIT isUpdatingChanged();
}

void UpdateController::checkForUpdates(bool silent) {
    runCheck(silent);
}

QCoro::Task<> UpdateController::runCheck(bool silent) {
    QPointer<UpdateController> self(this);
    std::optional<Updater::Manifest> manifest;
    try {
        manifest = co_await Updater::fetchManifest();
    } catch (const std::exception &) {
        // The reason is not shown: a manual check only says that it could not be done.
    }
    if (!self)
        co_return;
    if (!manifest) {
        if (!silent)
            Q_EMIT message(QStringLiteral("Vérification des mises à jour impossible."));
        co_return;
    }
    if (Updater::isNewer(manifest->version))
        setPendingUpdate(manifest);
    else if (!silent)
        Q_EMIT message(QStringLiteral("Vantrove est à jour (v") + Updater::currentVersion() +
                       QStringLiteral(")."));
}

void UpdateController::installUpdate() {
    if (!m_pendingUpdate || m_isUpdating)
        return;
    setIsUpdating(true);
    runInstall(*m_pendingUpdate);
}

QCoro::Task<> UpdateController::runInstall(Updater::Manifest manifest) {
    QPointer<UpdateController> self(this);
    std::optional<QString> failure;
    try {
        co_await Updater::performUpdate(manifest, m_installTarget);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self || !failure)
        co_return; // on success the program is about to quit and stays "updating"
    setIsUpdating(false);
    Q_EMIT message(QStringLiteral("Mise à jour échouée : ") + *failure);
}
