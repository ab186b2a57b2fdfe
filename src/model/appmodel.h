#pragma once

#include "accesscheckcontroller.h"
#include "accountcontroller.h"
#include "builditem.h"
#include "buildlistmodel.h"
#include "historywriter.h"
#include "intakecontroller.h"
#include "packagelistmodel.h"
#include "preflightcontroller.h"
#include "sendcontroller.h"
#include "sharecontroller.h"
#include "storage.h"
#include "trackscontroller.h"
#include "updatecontroller.h"
#include "updater.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

// The one state object of the application: the window observes its properties and calls its
// actions. Lives on the interface thread; its state is only read and written there. It holds
// the list, the message line and the filter, and writes the rows changed into the history after
// every change, on a thread of its own, taking in what other programs (a send from the command
// line, a move) wrote there meanwhile; the work is done by six controllers, which the window
// reaches directly as `account`, `send`, `update`, `intake`, `tracks` and `accessCheck`.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(AccountController *account READ account CONSTANT)
    Q_PROPERTY(SendController *send READ sending CONSTANT)
    Q_PROPERTY(UpdateController *update READ updates CONSTANT)
    Q_PROPERTY(IntakeController *intake READ intake CONSTANT)
    // The check before each send: row summaries, "Détails du bundle…", warnings to confirm.
    Q_PROPERTY(PreflightController *preflight READ preflight CONSTANT)
    // The tracks panel of one app: what Play serves, and the moves of its releases.
    Q_PROPERTY(TracksController *tracks READ tracksController CONSTANT)
    // "Lien de partage interne…": a row's bundle shared with internal app sharing.
    Q_PROPERTY(ShareController *share READ shareController CONSTANT)
    // "Vérifier l'accès…": the set-up check before a release, step by step.
    Q_PROPERTY(AccessCheckController *accessCheck READ accessCheck CONSTANT)
    Q_PROPERTY(BuildListModel *items READ itemsModel CONSTANT)
    // The rows of the filter's package, or all of them.
    Q_PROPERTY(FilteredBuildList *filteredItems READ filteredItemsModel CONSTANT)
    // The package filter's entries, kept up to date as the list changes.
    Q_PROPERTY(PackageListModel *packageList READ packageListModel CONSTANT)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    // The message line's text; undefined when there is none.
    Q_PROPERTY(QVariant message READ messageVariant NOTIFY messageChanged)
    Q_PROPERTY(QVariant filterPackage READ filterPackageVariant WRITE setFilterPackageVariant NOTIFY
                   filterPackageChanged)
    // True from start() until the history file has been read (off the interface thread).
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory NOTIFY isLoadingHistoryChanged)

public:
    // Touches nothing outside itself: start() does the start-up.
    explicit AppModel(QObject *parent = nullptr);
    // For tests: the place the update is installed over and how quitting is done.
    AppModel(Updater::InstallTarget installTarget, QObject *parent = nullptr);

    // The history read on a thread of its own (rows cut off by a previous exit marked failed,
    // and saved so), the stored sign-in state read and the silent update check started; returns
    // at once. Rows taken in before the history is read go above it; nothing is saved before.
    // With History::Held, the history is read only when readHistory() is called (the shell calls
    // it once the window has drawn its first frame); until then it counts as being read.
    enum class History { Read, Held };
    void start(History history = History::Read);
    void readHistory();

    [[nodiscard]] AccountController *account() { return &m_account; }
    [[nodiscard]] SendController *sending() { return &m_send; }
    [[nodiscard]] UpdateController *updates() { return &m_update; }
    [[nodiscard]] IntakeController *intake() { return &m_intake; }
    [[nodiscard]] PreflightController *preflight() { return &m_preflight; }
    [[nodiscard]] BuildListModel *itemsModel() { return &m_items; }
    [[nodiscard]] FilteredBuildList *filteredItemsModel() { return &m_filtered; }
    [[nodiscard]] PackageListModel *packageListModel() { return &m_packages; }
    [[nodiscard]] TracksController *tracksController() { return &m_tracks; }
    [[nodiscard]] ShareController *shareController() { return &m_share; }
    [[nodiscard]] AccessCheckController *accessCheck() { return &m_accessCheck; }

    [[nodiscard]] QList<BuildItem> items() const { return m_items.items(); }
    [[nodiscard]] bool isLoadingHistory() const { return m_loadingHistory; }
    [[nodiscard]] int itemCount() const { return m_items.rowCount(); }
    [[nodiscard]] std::optional<QString> message() const { return m_message; }
    [[nodiscard]] std::optional<QString> filterPackage() const { return m_filterPackage; }
    void setFilterPackage(const std::optional<QString> &package);
    // Waits, on any thread, for the history file to hold the last change, at most `bound`.
    bool waitUntilSaved(std::chrono::milliseconds bound) const {
        return m_history.waitUntilIdle(bound);
    }

    // Actions: each returns at once.
    void remove(const BuildItem &item);
    Q_INVOKABLE void remove(const QString &id);
    // A row that a send from the command line left while this window held the history: it
    // replaces the row of the same id, or comes in at the top. Only a finished row (sent or
    // failed) is taken, and never over a row this window is sending or checking.
    void takeInFinishedRow(const BuildItem &row);
    // Reads the history for what other programs wrote, off the interface thread; what they
    // wrote comes into the list shortly after.
    void refreshHistory() { m_history.refresh(); }
    // Clears the message line.
    Q_INVOKABLE void dismissMessage() { setMessage(std::nullopt); }
    // Puts a text on the message line (a start-up problem the shell found).
    void showMessage(const QString &text) { setMessage(text); }

    // Helpers for the row menu.
    Q_INVOKABLE static bool fileExists(const QString &path);
    Q_INVOKABLE static void revealInFileManager(const QString &path);

Q_SIGNALS:
    void itemsChanged();
    void messageChanged();
    void filterPackageChanged();
    void isLoadingHistoryChanged();

private:
    [[nodiscard]] QVariant messageVariant() const;
    [[nodiscard]] QVariant filterPackageVariant() const;
    void setFilterPackageVariant(const QVariant &value);

    void setMessage(const std::optional<QString> &message);
    // A controller changed the list: the window is told and the history saved.
    void listChanged();
    void historyRead(Storage::LoadResult history);
    void appendHistoryPiece();
    void takeInFinishedRowNow(const BuildItem &row);
    // The list's changes since the last, handed to the writer.
    void saveChanges();
    void takeInOthers(const HistoryChanges &changes, quint64 written);
    void takeInOthersPiece();

    BuildListModel m_items;
    FilteredBuildList m_filtered;
    PackageListModel m_packages;
    // The history as read, and the digests of its rows, made on the same thread, for the writer
    // to compare with.
    struct LoadedHistory {
        Storage::LoadResult result;
        HistoryChanges::Digests known;
    };
    QFutureWatcher<LoadedHistory> m_historyLoad;
    bool m_loadingHistory = false;
    bool m_historyAsked = false;
    // The history read, while it goes into the list. The next piece comes after what else waits
    // in the event loop: by a timer of 1 ms (a posted call, or a timer of no interval, can come
    // again before the other timers that are due).
    Storage::LoadResult m_historyRead;
    qsizetype m_historyAppended = 0;
    QTimer m_historyPieces;
    // Rows handed over while the history was being read, taken in once it is (the changes made
    // meanwhile wait in the list model, and are saved then).
    QList<BuildItem> m_rowsWhileLoading;
    // The hand-over to the writer that last changed each row this window changed: what others
    // wrote of a row is taken in only if the window's own change of it is already on disk.
    QHash<QUuid, quint64> m_changedAt;
    // What others wrote, still to go into the list, a few rows per turn of the event loop.
    struct OthersRow {
        std::optional<BuildItem> row; // absent: removed
        QUuid id;
        QUuid after;
        quint64 written = 0;
    };
    QList<OthersRow> m_othersPending;
    QTimer m_othersPieces;
    // The history's folder, watched once it exists: a change there (another program wrote)
    // has the history read again, a moment later so that a burst of changes is read once.
    QFileSystemWatcher m_folderWatch;
    QTimer m_refreshSoon;
    void watchHistoryFolder();
    // Written off the interface thread; the last list is on disk when the model is gone. Before
    // the controllers, so that it outlives anything they might still report while they go.
    HistoryWriter m_history;
    AccountController m_account;
    UpdateController m_update;
    // Before the send controller, which asks it to confirm warnings.
    PreflightController m_preflight;
    SendController m_send;
    IntakeController m_intake;
    TracksController m_tracks;
    ShareController m_share;
    AccessCheckController m_accessCheck;
    std::optional<QString> m_message;
    std::optional<QString> m_filterPackage;
};
