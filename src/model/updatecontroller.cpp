#include "updatecontroller.h"

#include "error.h"
#include "http.h"

#include <QPointer>

UpdateController::UpdateController(Updater::InstallTarget installTarget, QObject *parent)
    : QObject(parent)
    , m_installTarget(std::move(installTarget)) {}

void UpdateController::setPendingUpdate(const std::optional<Updater::Manifest> &update) {
    if (update == m_pendingUpdate)
        return;
    const bool could = canInstall();
    m_pendingUpdate = update;
    Q_EMIT pendingUpdateChanged();
    if (could != canInstall())
        Q_EMIT canInstallChanged();
}

bool UpdateController::canInstall() const {
    return m_pendingUpdate && !updatesByPackageManager() &&
           m_refusedVersion != std::optional(m_pendingUpdate->version);
}

void UpdateController::setIsUpdating(bool value) {
    if (value == m_isUpdating)
        return;
    m_isUpdating = value;
    Q_EMIT isUpdatingChanged();
}

void UpdateController::setUpdateProgress(double value) {
    if (value == m_updateProgress)
        return;
    m_updateProgress = value;
    Q_EMIT updateProgressChanged();
}

void UpdateController::start() {
    reportLastFailure();
    if (m_installTarget.runningBundlePath)
        Updater::removeUpdateLeftovers(*m_installTarget.runningBundlePath);
    checkForUpdates(true);
}

QCoro::Task<> UpdateController::reportLastFailure() {
    QPointer<UpdateController> self(this);
    std::optional<QString> failure;
    try {
        failure = co_await Updater::takeLastUpdateFailure();
    } catch (const std::exception &) {
        // An unreadable log is no reason to stop the program.
    }
    if (self && failure)
        Q_EMIT message(*failure);
}

void UpdateController::cancelUpdate() {
    if (m_cancel)
        m_cancel->cancel();
}

void UpdateController::checkForUpdates(bool silent) {
    runCheck(silent);
}

QCoro::Task<> UpdateController::runCheck(bool silent) {
    QPointer<UpdateController> self(this);
    std::optional<Updater::Manifest> manifest;
    QString failure;
    try {
        manifest = co_await Updater::fetchManifest();
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;
    if (!manifest) {
        // The silent check at start-up says nothing: a program started offline is no fault.
        if (!silent)
            Q_EMIT message(tr("Vérification des mises à jour impossible. %1").arg(failure));
        co_return;
    }
    if (Updater::isNewer(manifest->version))
        setPendingUpdate(manifest);
    else if (!silent)
        Q_EMIT message(tr("Vantrove est à jour (v%1).").arg(Updater::currentVersion()));
}

void UpdateController::installUpdate() {
    if (!canInstall() || m_isUpdating)
        return;
    setUpdateProgress(-1);
    m_cancel = std::make_shared<Http::CancelToken>();
    setIsUpdating(true);
    runInstall(*m_pendingUpdate);
}

QCoro::Task<> UpdateController::runInstall(Updater::Manifest manifest) {
    QPointer<UpdateController> self(this);
    Updater::UpdateOptions options;
    options.cancel = m_cancel;
    options.onProgress = [self](double fraction) {
        if (self)
            self->setUpdateProgress(fraction);
    };
    std::optional<QString> failure;
    bool cancelled = false;
    bool refused = false;
    try {
        co_await Updater::performUpdate(manifest, m_installTarget, options);
    } catch (const Http::Cancelled &) {
        cancelled = true;
    } catch (const Updater::UpdaterError &e) {
        failure = describe(e);
        // A full disk may be emptied; the rest refuses this version whatever is tried again.
        refused = e.kind() != Updater::UpdaterError::Kind::diskFull;
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self || (!failure && !cancelled))
        co_return; // on success the program is about to quit and stays "updating"
    m_cancel.reset();
    if (refused) {
        const bool could = canInstall();
        m_refusedVersion = manifest.version;
        if (could != canInstall())
            Q_EMIT canInstallChanged();
    }
    setIsUpdating(false);
    setUpdateProgress(-1);
    if (failure)
        Q_EMIT message(tr("Mise à jour échouée : %1").arg(*failure));
}

QVariant UpdateController::pendingUpdateVariant() const {
    if (!m_pendingUpdate)
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("version"), m_pendingUpdate->version);
    map.insert(QStringLiteral("url"), m_pendingUpdate->url);
    if (m_pendingUpdate->sha256)
        map.insert(QStringLiteral("sha256"), *m_pendingUpdate->sha256);
    if (m_pendingUpdate->notes)
        map.insert(QStringLiteral("notes"), *m_pendingUpdate->notes);
    return map;
}
