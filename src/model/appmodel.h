#pragma once

#include "accountcontroller.h"
#include "builditem.h"
#include "buildlistmodel.h"
#include "historywriter.h"
#include "intakecontroller.h"
#include "packagelistmodel.h"
#include "playtrack.h"
#include "sendcontroller.h"
#include "storage.h"
#include "trackscontroller.h"
#include "updatecontroller.h"
#include "updater.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The one state object of the application: the window observes its properties and calls its
// actions. Lives on the interface thread; its state is only read and written there. The work
// is done by four controllers (account, update, send, intake); this object holds the list,
// the message line, the filter and the track, and saves the list after every change, on a
// thread of its own.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application")
    // The nine observable properties.
    Q_PROPERTY(BuildListModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(QVariantMap progressByID READ progressByIDVariant NOTIFY progressByIDChanged)
    Q_PROPERTY(QVariant dropError READ dropErrorVariant NOTIFY dropErrorChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(QVariant pendingUpdate READ pendingUpdateVariant NOTIFY pendingUpdateChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    // The downloaded fraction of an update's archive, 0 to 1; -1 when not known.
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY updateProgressChanged)
    Q_PROPERTY(QVariant filterPackage READ filterPackageVariant WRITE setFilterPackageVariant NOTIFY
                   filterPackageChanged)
    Q_PROPERTY(QString selectedTrack READ selectedTrackRaw WRITE setSelectedTrackRaw NOTIFY
                   selectedTrackChanged)
    // Derived on read.
    Q_PROPERTY(FilteredBuildList *filteredItems READ filteredItemsModel CONSTANT)
    // The package filter's entries, kept up to date as the list changes.
    Q_PROPERTY(PackageListModel *packageList READ packageListModel CONSTANT)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    // The account control's text: the stored e-mail, else "Connecté". Read from the credential
    // store only when the signed-in state is set, never while drawing.
    Q_PROPERTY(QString accountText READ accountText NOTIFY accountTextChanged)
    // False until the stored sign-in state has been read at start-up.
    Q_PROPERTY(bool isAccountKnown READ isAccountKnown NOTIFY isAccountKnownChanged)
    // The credential store has kept the account control waiting for a while.
    Q_PROPERTY(bool isWaitingForStore READ isWaitingForStore NOTIFY signInHintChanged)
    // The consent page's address when no browser could be started for the sign-in.
    Q_PROPERTY(QString signInAddress READ signInAddress NOTIFY signInHintChanged)
    // True from start() until the history file has been read (off the interface thread).
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory NOTIFY isLoadingHistoryChanged)
    // True while any send runs.
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // The OAuth client the sign-in uses (see AccountController).
    Q_PROPERTY(bool hasOAuthClient READ hasOAuthClient NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientId READ oauthClientId NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientSource READ oauthClientSource NOTIFY oauthClientChanged)
    Q_PROPERTY(bool isOAuthClientBusy READ isOAuthClientBusy NOTIFY oauthClientChanged)
    Q_PROPERTY(QString oauthClientError READ oauthClientError NOTIFY oauthClientChanged)
    // The tracks panel of one app: what Play serves, and the moves of its releases.
    Q_PROPERTY(TracksController *tracks READ tracksController CONSTANT)
    // The longest release notes Play takes, in characters.
    Q_PROPERTY(int maxReleaseNotesLength READ maxReleaseNotesLength CONSTANT)

public:
    // Touches nothing outside itself: start() does the start-up.
    explicit AppModel(QObject *parent = nullptr);
    // For tests: the place the update is installed over and how quitting is done.
    AppModel(Updater::InstallTarget installTarget, QObject *parent = nullptr);

    // The history read on a thread of its own (rows cut off by a previous exit marked failed,
    // and saved so), the stored sign-in state read and the silent update check started; returns
    // at once. Rows taken in before the history is read go above it; nothing is saved before.
    void start();

    [[nodiscard]] QList<BuildItem> items() const { return m_items.items(); }
    [[nodiscard]] QList<BuildItem> filteredItems() const;
    // The distinct package names, in code-point order.
    [[nodiscard]] QStringList packages() const { return m_packages.names(); }
    [[nodiscard]] bool isLoadingHistory() const { return m_loadingHistory; }
    [[nodiscard]] int itemCount() const { return m_items.rowCount(); }
    [[nodiscard]] const QHash<QUuid, QString> &progressByID() const { return m_items.progress(); }
    [[nodiscard]] std::optional<QString> dropError() const { return m_dropError; }
    [[nodiscard]] bool isSignedIn() const { return m_account.isSignedIn(); }
    [[nodiscard]] bool isAuthenticating() const { return m_account.isAuthenticating(); }
    [[nodiscard]] bool isAccountKnown() const { return m_account.isAccountKnown(); }
    [[nodiscard]] bool isWaitingForStore() const { return m_account.isWaitingForStore(); }
    [[nodiscard]] QString signInAddress() const { return m_account.signInAddress(); }
    [[nodiscard]] std::optional<Updater::Manifest> pendingUpdate() const {
        return m_update.pendingUpdate();
    }
    [[nodiscard]] bool isUpdating() const { return m_update.isUpdating(); }
    [[nodiscard]] double updateProgress() const { return m_update.updateProgress(); }
    [[nodiscard]] bool isSending() const { return m_send.isSending(); }
    // True while a change of the list is still on its way to the history file.
    [[nodiscard]] bool isSaving() const { return m_history.isBusy(); }
    // Waits, on any thread, for the history file to hold the last change, at most `bound`.
    bool waitUntilSaved(std::chrono::milliseconds bound) const {
        return m_history.waitUntilIdle(bound);
    }
    [[nodiscard]] std::optional<QString> filterPackage() const { return m_filterPackage; }
    [[nodiscard]] PlayTrack selectedTrack() const { return m_selectedTrack; }
    [[nodiscard]] QString accountText() const { return m_account.accountText(); }

    void setIsSignedIn(bool signedIn);
    void setPendingUpdate(const std::optional<Updater::Manifest> &update);
    void setFilterPackage(const std::optional<QString> &package);
    void setSelectedTrack(PlayTrack track);

    [[nodiscard]] BuildListModel *itemsModel() { return &m_items; }
    [[nodiscard]] FilteredBuildList *filteredItemsModel() { return &m_filtered; }
    [[nodiscard]] PackageListModel *packageListModel() { return &m_packages; }
    [[nodiscard]] TracksController *tracksController() { return &m_tracks; }

    // Actions: each returns at once, the work goes on in a task on the interface thread.
    // A URL that is not a local file is ignored.
    Q_INVOKABLE void handleDroppedFile(const QUrl &url);
    Q_INVOKABLE void openFilePicker();
    // The file dialog's answer: each chosen file, in order, through handleDroppedFile.
    Q_INVOKABLE void handlePickedFiles(const QList<QUrl> &urls);
    void remove(const BuildItem &item);
    Q_INVOKABLE void remove(const QString &id);
    void send(const BuildItem &item);
    Q_INVOKABLE void send(const QString &id);
    // A row that a send from the command line left while this window held the history: it
    // replaces the row of the same id, or comes in at the top. Only a finished row (sent or
    // failed) is taken, and never over a row this window is sending or checking.
    void takeInFinishedRow(const BuildItem &row);
    Q_INVOKABLE void signIn() { m_account.signIn(); }
    // Ends a running sign-in at once, with no message.
    Q_INVOKABLE void cancelSignIn() { m_account.cancelSignIn(); }
    Q_INVOKABLE void signOut() { m_account.signOut(); }
    Q_INVOKABLE void checkForUpdates(bool silent) { m_update.checkForUpdates(silent); }
    Q_INVOKABLE void installUpdate() { m_update.installUpdate(); }
    Q_INVOKABLE void dismissUpdate() { m_update.dismissUpdate(); }
    Q_INVOKABLE void cancelUpdate() { m_update.cancelUpdate(); }
    // Clears the message line.
    Q_INVOKABLE void dismissMessage() { setDropError(std::nullopt); }

    // The OAuth client: each returns at once; the client dialog shows the outcome.
    [[nodiscard]] bool hasOAuthClient() const { return m_account.hasOAuthClient(); }
    [[nodiscard]] QString oauthClientId() const { return m_account.oauthClientId(); }
    [[nodiscard]] QString oauthClientSource() const { return m_account.oauthClientSource(); }
    [[nodiscard]] bool isOAuthClientBusy() const { return m_account.isOAuthClientBusy(); }
    [[nodiscard]] QString oauthClientError() const { return m_account.oauthClientError(); }
    Q_INVOKABLE void importOAuthClient(const QUrl &file) { m_account.importOAuthClient(file); }
    Q_INVOKABLE void setOAuthClient(const QString &id, const QString &secret) {
        m_account.setOAuthClient(id, secret);
    }
    Q_INVOKABLE void forgetOAuthClient() { m_account.forgetOAuthClient(); }
    Q_INVOKABLE void clearOAuthClientError() { m_account.clearOAuthClientError(); }
    // A failed row's answer to Play's refusal ("Envoyer en brouillon", …): the choice is kept
    // on the row and the row sent again, or its track looked at.
    Q_INVOKABLE void runRowAction(const QString &id);
    // "Vérifier sur Google Play" of the row menu.
    Q_INVOKABLE void verifyOnPlay(const QString &id);
    // The release notes and rollout of a row's next send; false when refused (too long, out of
    // range, the row being sent or sent).
    Q_INVOKABLE bool setReleaseChoices(const QString &id, const QString &notes,
                                       double rolloutPercent);
    [[nodiscard]] static int maxReleaseNotesLength();
    // The notes' length as Play counts it (ReleaseRules::notesLength).
    Q_INVOKABLE [[nodiscard]] static int releaseNotesLength(const QString &notes);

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
    void updateProgressChanged();
    void filterPackageChanged();
    void selectedTrackChanged();
    void accountTextChanged();
    void isAccountKnownChanged();
    void signInHintChanged();
    void isSendingChanged();
    void isLoadingHistoryChanged();
    // Asks the window to show its file-open dialog; it answers with handlePickedFiles().
    void filePickerRequested();
    void oauthClientChanged();
    // A sign-in needs an OAuth client first: the window shows the client dialog.
    void oauthClientRequested();
    // The client dialog's import or entry was kept.
    void oauthClientSaved();

private:
    [[nodiscard]] QVariantMap progressByIDVariant() const;
    [[nodiscard]] QVariant dropErrorVariant() const;
    [[nodiscard]] QVariant pendingUpdateVariant() const;
    [[nodiscard]] QVariant filterPackageVariant() const;
    void setFilterPackageVariant(const QVariant &value);
    [[nodiscard]] QString selectedTrackRaw() const { return m_selectedTrack.rawValue(); }
    void setSelectedTrackRaw(const QString &raw);

    void setDropError(const std::optional<QString> &message);
    // A controller changed the list: the window is told and the history saved.
    void listChanged();
    void historyRead(Storage::LoadResult history);
    void takeInFinishedRowNow(const BuildItem &row);

    BuildListModel m_items;
    FilteredBuildList m_filtered;
    PackageListModel m_packages;
    QFutureWatcher<Storage::LoadResult> m_historyLoad;
    bool m_loadingHistory = false;
    // Changes made while the history was being read, saved once it is.
    bool m_changedWhileLoading = false;
    QList<BuildItem> m_rowsWhileLoading;
    // Written off the interface thread; the last list is on disk when the model is gone. Before
    // the controllers, so that it outlives anything they might still report while they go.
    HistoryWriter m_history;
    AccountController m_account;
    UpdateController m_update;
    SendController m_send;
    IntakeController m_intake;
    TracksController m_tracks;
    std::optional<QString> m_dropError;
    std::optional<QString> m_filterPackage;
    PlayTrack m_selectedTrack = PlayTrack::internalTest;
};
