#pragma once

#include "builditem.h"
#include "buildlistmodel.h"
#include "playtrack.h"
#include "updater.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The one state object of the application: the window observes its properties and calls its
// actions. Lives on the interface thread; its state is only read and written there.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application")
    // The nine observable properties.
    Q_PROPERTY(BuildListModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(QVariantMap progressByID READ progressByIDVariant NOTIFY progressByIDChanged)
    Q_PROPERTY(QVariant dropError READ dropErrorVariant NOTIFY dropErrorChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn WRITE setIsSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(QVariant pendingUpdate READ pendingUpdateVariant NOTIFY pendingUpdateChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(QVariant filterPackage READ filterPackageVariant WRITE setFilterPackageVariant NOTIFY
                   filterPackageChanged)
    Q_PROPERTY(QString selectedTrack READ selectedTrackRaw WRITE setSelectedTrackRaw NOTIFY
                   selectedTrackChanged)
    // Derived on read.
    Q_PROPERTY(FilteredBuildList *filteredItems READ filteredItemsModel CONSTANT)
    Q_PROPERTY(QStringList packages READ packages NOTIFY itemsChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    // The account control's text: the stored e-mail, else "Connecté". Read from the credential
    // store only when the signed-in state is set, never while drawing.
    Q_PROPERTY(QString accountText READ accountText NOTIFY accountTextChanged)

public:
    // Performs the start-up sequence; the silent update check is started, not awaited.
    explicit AppModel(QObject *parent = nullptr);
    // For tests: the place the update is installed over and how quitting is done.
    AppModel(Updater::InstallTarget installTarget, QObject *parent = nullptr);

    [[nodiscard]] QList<BuildItem> items() const { return m_items.items(); }
    [[nodiscard]] QList<BuildItem> filteredItems() const;
    [[nodiscard]] QStringList packages() const;
    [[nodiscard]] int itemCount() const { return m_items.rowCount(); }
    [[nodiscard]] const QHash<QUuid, QString> &progressByID() const { return m_items.progress(); }
    [[nodiscard]] std::optional<QString> dropError() const { return m_dropError; }
    [[nodiscard]] bool isSignedIn() const { return m_isSignedIn; }
    [[nodiscard]] bool isAuthenticating() const { return m_isAuthenticating; }
    [[nodiscard]] std::optional<Updater::Manifest> pendingUpdate() const { return m_pendingUpdate; }
    [[nodiscard]] bool isUpdating() const { return m_isUpdating; }
    [[nodiscard]] std::optional<QString> filterPackage() const { return m_filterPackage; }
    [[nodiscard]] PlayTrack selectedTrack() const { return m_selectedTrack; }
    [[nodiscard]] QString accountText() const { return m_accountText; }

    void setIsSignedIn(bool signedIn);
    void setPendingUpdate(const std::optional<Updater::Manifest> &update);
    void setFilterPackage(const std::optional<QString> &package);
    void setSelectedTrack(PlayTrack track);

    [[nodiscard]] BuildListModel *itemsModel() { return &m_items; }
    [[nodiscard]] FilteredBuildList *filteredItemsModel() { return &m_filtered; }

    // Actions: each returns at once, the work goes on in a task on the interface thread.
    Q_INVOKABLE void handleDroppedFile(const QUrl &url);
    Q_INVOKABLE void openFilePicker();
    // The file dialog's answer: each chosen file, in order, through handleDroppedFile.
    Q_INVOKABLE void handlePickedFiles(const QList<QUrl> &urls);
    void remove(const BuildItem &item);
    Q_INVOKABLE void remove(const QString &id);
    void send(const BuildItem &item);
    Q_INVOKABLE void send(const QString &id);
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void checkForUpdates(bool silent);
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void dismissUpdate() { setPendingUpdate(std::nullopt); }

    // Helpers for the row menu.
    Q_INVOKABLE static bool fileExists(const QString &path);
    Q_INVOKABLE static void revealInFileManager(const QString &path);

Q_SIGNALS:
    void itemsChanged();
    void progressByIDChanged();
    void dropErrorChanged();
    void isSignedInChanged();
    void isAuthenticatingChanged();
    void pendingUpdateChanged();
    void isUpdatingChanged();
    void filterPackageChanged();
    void selectedTrackChanged();
    void accountTextChanged();
    // Asks the window to show its file-open dialog; it answers with handlePickedFiles().
    void filePickerRequested();

private:
    [[nodiscard]] QVariantMap progressByIDVariant() const;
    [[nodiscard]] QVariant dropErrorVariant() const;
    [[nodiscard]] QVariant pendingUpdateVariant() const;
    [[nodiscard]] QVariant filterPackageVariant() const;
    void setFilterPackageVariant(const QVariant &value);
    [[nodiscard]] QString selectedTrackRaw() const { return m_selectedTrack.rawValue(); }
    void setSelectedTrackRaw(const QString &raw);

    void setDropError(const std::optional<QString> &message);
    void setIsAuthenticating(bool value);
    void setIsUpdating(bool value);
    void setProgress(const QUuid &id, const std::optional<QString> &text);
    void refreshAccountText();
    void save();

    // The background halves of the actions; each applies its outcome on the interface thread.
    QCoro::Task<> runIntake(QUrl url);
    QCoro::Task<> runSend(BuildItem snapshot);
    QCoro::Task<> runSignIn();
    QCoro::Task<> runUpdateCheck(bool silent);
    QCoro::Task<> runInstall(Updater::Manifest manifest);

    BuildListModel m_items;
    FilteredBuildList m_filtered;
    std::optional<QString> m_dropError;
    bool m_isSignedIn = false;
    bool m_isAuthenticating = false;
    std::optional<Updater::Manifest> m_pendingUpdate;
    bool m_isUpdating = false;
    std::optional<QString> m_filterPackage;
    PlayTrack m_selectedTrack = PlayTrack::internalTest;
    QString m_accountText;
    Updater::InstallTarget m_installTarget;
};
