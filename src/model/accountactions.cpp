#include "appmodel.h"
#include "googleauth.h"

#include <QPointer>

void AppModel::signIn() {
    if (m_isAuthenticating)
        return;
    setIsAuthenticating(true);
    runSignIn();
}

QCoro::Task<> AppModel::runSignIn() {
    QPointer<AppModel> self(this);
    std::optional<QString> failure;
    try {
        co_await GoogleAuth::shared().signIn();
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;
    if (failure)
        setDropError(QStringLiteral("Connexion échouée : ") + *failure);
    else
        setIsSignedIn(true);
    setIsAuthenticating(false);
}

void AppModel::checkForUpdates(bool silent) {
    runUpdateCheck(silent);
}

QCoro::Task<> AppModel::runUpdateCheck(bool silent) {
    QPointer<AppModel> self(this);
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
            setDropError(QStringLiteral("Vérification des mises à jour impossible."));
        co_return;
    }
    if (Updater::isNewer(manifest->version))
        setPendingUpdate(manifest);
    else if (!silent)
        setDropError(QStringLiteral("Vantrove est à jour (v") + Updater::currentVersion() +
                     QStringLiteral(")."));
}

void AppModel::installUpdate() {
    if (!m_pendingUpdate || m_isUpdating)
        return;
    setIsUpdating(true);
    runInstall(*m_pendingUpdate);
}

QCoro::Task<> AppModel::runInstall(Updater::Manifest manifest) {
    QPointer<AppModel> self(this);
    std::optional<QString> failure;
    try {
        co_await Updater::performUpdate(manifest, m_installTarget);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self || !failure)
        co_return; // on success the program is about to quit and stays "updating"
    setIsUpdating(false);
    setDropError(QStringLiteral("Mise à jour échouée : ") + *failure);
}
