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
    m_pendingUpdate = update;
    Q_EMIT pendingUpdateChanged();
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
    if (!m_pendingUpdate || m_isUpdating || updatesByPackageManager())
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
    try {
        co_await Updater::performUpdate(manifest, m_installTarget, options);
    } catch (const Http::Cancelled &) {
        cancelled = true;
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self || (!failure && !cancelled))
        co_return; // on success the program is about to quit and stays "updating"
    m_cancel.reset();
    setIsUpdating(false);
    setUpdateProgress(-1);
    if (failure)
        Q_EMIT message(QStringLiteral("Mise à jour échouée : ") + *failure);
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
