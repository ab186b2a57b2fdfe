#pragma once

#include "updater.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

// Self-update: the feed check (silent at start-up, with a message when asked for) and the
// installation of an offered version.
class UpdateController : public QObject {
    Q_OBJECT

public:
    // installTarget: where an update is installed and how the program then quits.
    explicit UpdateController(Updater::InstallTarget installTarget, QObject *parent = nullptr);

    [[nodiscard]] std::optional<Updater::Manifest> pendingUpdate() const { return m_pendingUpdate; }
    [[nodiscard]] bool isUpdating() const { return m_isUpdating; }

    // The silent check of start-up; started, not awaited.
    void start() { checkForUpdates(true); }

    void setPendingUpdate(const std::optional<Updater::Manifest> &update);
    void checkForUpdates(bool silent);
    void installUpdate();
    void dismissUpdate() { setPendingUpdate(std::nullopt); }

Q_SIGNALS:
    void pendingUpdateChanged();
    void isUpdatingChanged();
    // A text for the message line.
    void message(const QString &text);

private:
    void setIsUpdating(bool value);
    QCoro::Task<> runCheck(bool silent);
    QCoro::Task<> runInstall(Updater::Manifest manifest);

    std::optional<Updater::Manifest> m_pendingUpdate;
    bool m_isUpdating = false;
    Updater::InstallTarget m_installTarget;
};
