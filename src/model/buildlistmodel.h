#pragma once

#include "builditem.h"
#include "historychanges.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QUuid>

// The build list as the window sees it: one row per BuildItem, identified by its id, so that
// insertions, removals and changes are signalled as such and rows keep their identity. Also
// carries each running send's progress text and upload fraction.
class BuildListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PackageNameRole,
        AppNameRole,     // string or null
        DisplayNameRole, // appName, else packageName
        VersionLabelRole,
        FilePathRole,
        TrackRole,      // the track's API name
        TrackLabelRole, // PlayTrack::label(track)
        StatusRole,     // the history's name: ready, uploading, sent, failed
        DateRole,
        DateTextRole,       // the chosen language's date + short time, local time ("3 mai 2024 09:41")
        DetailRole,         // string or null
        ProgressTextRole,   // string or null: the running send's progress text
        UploadFractionRole, // 0..1 while the bundle is being uploaded, else -1
        ReleaseNotesRole,   // string or null
        RolloutPercentRole, // the share of users of the next production release, 100 when unset
        TrackTextRole,      // the track label, with the rollout on production: "Production · 20 %"
        GoogleMessageRole,  // string or null: Google's own words about the last failure
        ActionRole,         // RowAction: what the row offers in place of "Réessayer"
        ActionTextRole,     // the action's button text, empty for NoAction
        CanVerifyRole,      // "Vérifier sur Google Play" is offered
        CanSendAgainRole,   // a send could end otherwise than the last (SendPipeline)
        HeldForReviewRole,  // sent, its changes waiting to be sent for review in the Console
        PreflightSummaryRole, // string or null: what the pre-flight would refuse ("Non signé")
        IsMoveRole,         // a move of a release already on Play, not a send of a file
        CanAssignRole,      // refused for a version code Play has: "Assigner au canal"
        IsShareRole,        // a bundle shared with internal app sharing, not a send
        ShareLinkRole,      // string or null: the link Play gave for a shared bundle
        IsBlockedRole,      // ready, but the pre-flight found what Play would refuse: "Bloqué"
        IsAcceptedDryRunRole, // a dry run Play accepted (its detail, if any, says only that)
    };
    Q_ENUM(Role)

    // The answer a failed row offers to Play's refusal (see SendPipeline::Action).
    enum RowAction { NoAction, SendAsDraft, CommitWithoutReview, CommitWithReview, VerifyOnPlay };
    Q_ENUM(RowAction)

    explicit BuildListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<BuildItem> &items() const { return m_items; }
    [[nodiscard]] int indexOf(const QUuid &id) const;

    // Every row inserted, replaced or removed is kept as a change for the history, until taken;
    // rows set or appended (the history as read) are not.
    [[nodiscard]] HistoryChanges takeChanges() { return std::exchange(m_changes, {}); }
    // Rows changed here to show what another program wrote: not changes of this window.
    void forgetChanges(const QSet<QUuid> &ids) { m_changes.forget(ids); }

    void setItems(QList<BuildItem> items); // the initial list only
    // Rows older than every row shown (the history read at start-up), added below them.
    void appendItems(QList<BuildItem> items);
    // Room for this many rows in all, so that rows appended piece by piece are not copied again
    // each time the list grows.
    void reserve(qsizetype rows) { m_items.reserve(rows); }
    void insertAtFront(const BuildItem &item);
    void insertAt(int row, const BuildItem &item);
    // Rows put in together at `row`, in their order, as one insertion: a burst of files costs
    // the list one move of its rows, not one per file.
    void insertItems(int row, QList<BuildItem> items);
    void replace(int row, const BuildItem &item);
    void removeAt(int row);

    void setProgress(const QUuid &id, const std::optional<QString> &text);
    // The pre-flight's summary of a row's blocking problems, kept in memory only.
    void setPreflightSummary(const QUuid &id, const std::optional<QString> &summary);
    void setUploadFraction(const QUuid &id, std::optional<double> fraction);
    [[nodiscard]] const QHash<QUuid, QString> &progress() const { return m_progress; }
    // A ready row whose bundle the pre-flight found Play would refuse: it is not sent until a
    // new check of its bundle finds nothing.
    [[nodiscard]] bool isBlocked(const QUuid &id) const;

    // The fr_FR date text of a sent row.
    [[nodiscard]] static QString formatted(const QDateTime &date);
    // "Production · 20 %" for a staged production release, "Production · brouillon" for a draft,
    // else the track's label.
    [[nodiscard]] static QString trackText(const BuildItem &item);
    [[nodiscard]] static RowAction rowAction(const BuildItem &item);
    [[nodiscard]] static QString actionText(RowAction action);

private:
    void rowChanged(const QUuid &id, const QList<int> &roles);

    QList<BuildItem> m_items;
    HistoryChanges m_changes;
    QHash<QUuid, QString> m_progress;
    QHash<QUuid, QString> m_preflightSummary;
    QHash<QUuid, double> m_uploadFraction;
};

// The rows to show: all of them, or those of one package.
class FilteredBuildList : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FilteredBuildList(BuildListModel *source, QObject *parent = nullptr);
    void setFilterPackage(const std::optional<QString> &package);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow,
                                        const QModelIndex &sourceParent) const override;

private:
    std::optional<QString> m_package;
};
