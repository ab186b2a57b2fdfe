#include "buildlistmodel.h"
#include "trackscontroller.h"

#include "playtrack.h"
#include "releaserules.h"
#include "sendpipeline.h"

#include "uitranslation.h"

#include <QLocale>

BuildListModel::BuildListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int BuildListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

namespace {

QVariant optionalText(const std::optional<QString> &text) {
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QVariant BuildListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BuildItem &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id.toString(QUuid::WithoutBraces).toUpper();
    case PackageNameRole:
        return item.packageName;
    case AppNameRole:
        return optionalText(item.appName);
    case Qt::DisplayRole:
    case DisplayNameRole:
        return item.appName.value_or(item.packageName);
    case VersionLabelRole:
        return item.versionLabel();
    case FilePathRole:
        return item.filePath;
    case TrackRole:
        return item.track;
    case TrackLabelRole:
        return PlayTrack::label(item.track);
    case StatusRole:
        return BuildItem::historyName(item.status);
    case DateRole:
        return item.date;
    case DateTextRole:
        return formatted(item.date);
    case DetailRole:
        return optionalText(item.detail);
    case ProgressTextRole: {
        const auto found = m_progress.constFind(item.id);
        return found == m_progress.cend() ? QVariant() : QVariant(*found);
    }
    case UploadFractionRole:
        return m_uploadFraction.value(item.id, -1.0);
    case ReleaseNotesRole:
        return optionalText(item.releaseNotes);
    case RolloutPercentRole:
        return item.rolloutPercent.value_or(100.0);
    case TrackTextRole:
        return trackText(item);
    case GoogleMessageRole:
        return optionalText(item.googleMessage);
    case ActionRole:
        return int(rowAction(item));
    case ActionTextRole:
        return actionText(rowAction(item));
    case CanVerifyRole:
        return SendPipeline::canVerify(item);
    case CanSendAgainRole:
        return SendPipeline::canSendAgain(item);
    case HeldForReviewRole:
        return SendPipeline::isHeldForReview(item);
    case PreflightSummaryRole: {
        // Only while the row waits to be sent: once sent or failed, the row says what happened.
        const auto found = m_preflightSummary.constFind(item.id);
        if (found == m_preflightSummary.cend() || item.status != BuildItem::Status::ready)
            return {};
        return *found;
    }
    case IsMoveRole:
        return item.move.has_value();
    case CanAssignRole:
        return TracksController::canAssign(item);
    case IsShareRole:
        return item.isShared();
    case ShareLinkRole:
        return optionalText(item.shareDownloadUrl);
    case IsBlockedRole:
        return item.status == BuildItem::Status::ready && m_preflightSummary.contains(item.id);
    case IsAcceptedDryRunRole:
        // A dry run Play refused keeps what stood in its way as its detail; an accepted one none.
        return item.status == BuildItem::Status::validated && !item.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> BuildListModel::roleNames() const {
    return {
        {IdRole, "id"},
        {PackageNameRole, "packageName"},
        {AppNameRole, "appName"},
        {DisplayNameRole, "displayName"},
        {VersionLabelRole, "versionLabel"},
        {FilePathRole, "filePath"},
        {TrackRole, "track"},
        {TrackLabelRole, "trackLabel"},
        {StatusRole, "status"},
        {DateRole, "date"},
        {DateTextRole, "dateText"},
        {DetailRole, "detail"},
        {ProgressTextRole, "progressText"},
        {UploadFractionRole, "uploadFraction"},
        {ReleaseNotesRole, "releaseNotes"},
        {RolloutPercentRole, "rolloutPercent"},
        {TrackTextRole, "trackText"},
        {GoogleMessageRole, "googleMessage"},
        {ActionRole, "action"},
        {ActionTextRole, "actionText"},
        {CanVerifyRole, "canVerify"},
        {CanSendAgainRole, "canSendAgain"},
        {HeldForReviewRole, "heldForReview"},
        {PreflightSummaryRole, "preflightSummary"},
        {IsMoveRole, "isMove"},
        {CanAssignRole, "canAssign"},
        {IsShareRole, "isShare"},
        {ShareLinkRole, "shareLink"},
        {IsBlockedRole, "isBlocked"},
        {IsAcceptedDryRunRole, "isAcceptedDryRun"},
    };
}

int BuildListModel::indexOf(const QUuid &id) const {
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id)
            return row;
    }
    return -1;
}

void BuildListModel::setItems(QList<BuildItem> items) {
    beginResetModel();
    if (m_items.capacity() >= items.size()) {
        // Keeps the room reserved.
        m_items.clear();
        m_items.append(std::move(items));
    } else {
        m_items = std::move(items);
    }
    endResetModel();
}

void BuildListModel::appendItems(QList<BuildItem> items) {
    if (items.isEmpty())
        return;
    if (m_items.isEmpty()) {
        setItems(std::move(items));
        return;
    }
    beginInsertRows({}, int(m_items.size()), int(m_items.size() + items.size()) - 1);
    m_items.append(std::move(items));
    endInsertRows();
}

void BuildListModel::insertAtFront(const BuildItem &item) {
    insertAt(0, item);
}

void BuildListModel::insertAt(int row, const BuildItem &item) {
    Q_ASSERT(row >= 0 && row <= m_items.size());
    m_changes.put(item, row > 0 ? m_items.at(row - 1).id : QUuid());
    beginInsertRows({}, row, row);
    m_items.insert(row, item);
    endInsertRows();
}

void BuildListModel::insertItems(int row, QList<BuildItem> items) {
    Q_ASSERT(row >= 0 && row <= m_items.size());
    if (items.isEmpty())
        return;
    QUuid above = row > 0 ? m_items.at(row - 1).id : QUuid();
    for (const BuildItem &item : std::as_const(items)) {
        m_changes.put(item, above);
        above = item.id;
    }
    beginInsertRows({}, row, row + int(items.size()) - 1);
    m_items.insert(row, items.size(), BuildItem());
    std::move(items.begin(), items.end(), m_items.begin() + row);
    endInsertRows();
}

void BuildListModel::replace(int row, const BuildItem &item) {
    Q_ASSERT(row >= 0 && row < m_items.size());
    if (m_items.at(row).id != item.id)
        m_changes.remove(m_items.at(row).id);
    m_changes.put(item, row > 0 ? m_items.at(row - 1).id : QUuid());
    m_items[row] = item;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void BuildListModel::removeAt(int row) {
    Q_ASSERT(row >= 0 && row < m_items.size());
    m_changes.remove(m_items.at(row).id);
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

void BuildListModel::setProgress(const QUuid &id, const std::optional<QString> &text) {
    if (text)
        m_progress.insert(id, *text);
    else
        m_progress.remove(id);
    rowChanged(id, {ProgressTextRole});
}

void BuildListModel::setPreflightSummary(const QUuid &id, const std::optional<QString> &summary) {
    if (summary && !summary->isEmpty())
        m_preflightSummary.insert(id, *summary);
    else
        m_preflightSummary.remove(id);
    rowChanged(id, {PreflightSummaryRole, IsBlockedRole});
}

bool BuildListModel::isBlocked(const QUuid &id) const {
    const int row = indexOf(id);
    return row >= 0 && m_items.at(row).status == BuildItem::Status::ready &&
           m_preflightSummary.contains(id);
}

void BuildListModel::setUploadFraction(const QUuid &id, std::optional<double> fraction) {
    if (fraction)
        m_uploadFraction.insert(id, *fraction);
    else
        m_uploadFraction.remove(id);
    rowChanged(id, {UploadFractionRole});
}

void BuildListModel::rowChanged(const QUuid &id, const QList<int> &roles) {
    // Every row with that id: the list holds one, but a row is only ever found by its id.
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id) {
            const QModelIndex changed = index(row);
            Q_EMIT dataChanged(changed, changed, roles);
        }
    }
}

QString BuildListModel::formatted(const QDateTime &date) {
    return UiTranslation::locale().toString(date.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
}

QString BuildListModel::trackText(const BuildItem &item) {
    const QString label = PlayTrack::label(item.track);
    // What the row's send puts (or put) on the track: a draft has no rollout.
    const ReleaseOptions release = ReleaseRules::releaseOf(item);
    if (release.draft)
        return tr("%1 · brouillon").arg(label);
    // A later move of the release (TrackMoves::movedSendRow) halted it.
    const QString halted =
        item.halted.value_or(false) ? tr(" · suspendu") : QString();
    if (release.rolloutPercent >= 100)
        return label + halted;
    return tr("%1 · %2 %")
               .arg(label, UiTranslation::locale().toString(release.rolloutPercent, 'g', 6)) +
           halted;
}

BuildListModel::RowAction BuildListModel::rowAction(const BuildItem &item) {
    switch (SendPipeline::actionFor(item)) {
    case SendPipeline::Action::none:
        return NoAction;
    case SendPipeline::Action::sendAsDraft:
        return SendAsDraft;
    case SendPipeline::Action::commitWithoutReview:
        return CommitWithoutReview;
    case SendPipeline::Action::commitWithReview:
        return CommitWithReview;
    case SendPipeline::Action::verifyOnPlay:
        return VerifyOnPlay;
    }
    return NoAction;
}

QString BuildListModel::actionText(RowAction action) {
    switch (action) {
    case NoAction:
        return {};
    case SendAsDraft:
        return tr("Envoyer en brouillon");
    case CommitWithoutReview:
        return tr("Valider sans examen");
    case CommitWithReview:
        return tr("Valider avec examen");
    case VerifyOnPlay:
        return tr("Vérifier sur Google Play");
    }
    return {};
}

FilteredBuildList::FilteredBuildList(BuildListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent) {
    setSourceModel(source);
}

void FilteredBuildList::setFilterPackage(const std::optional<QString> &package) {
    m_package = package;
    // The whole mapping again, announced as one change of layout (the list view then builds the
    // rows it shows afresh) rather than as one removal or insertion per run of rows, of which a
    // long history filtered on one app has thousands.
    invalidate();
}

bool FilteredBuildList::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (!m_package)
        return true;
    if (sourceParent.isValid())
        return false;
    // Read straight from the list: called once per row, 100,000 times for a long history.
    const auto *source = static_cast<const BuildListModel *>(sourceModel());
    return source->items().at(sourceRow).packageName == *m_package;
}
