#include "sendhistory.h"

#include "preflight.h"

#include "historychanges.h"
#include "historylock.h"
#include "singleinstance.h"
#include "storage.h"

#include <QDateTime>

SendHistory::SendHistory() = default;
SendHistory::~SendHistory() = default;

bool SendHistory::open() {
    Storage::LoadResult loaded = Storage::load();
    m_items = loaded.items;
    if (!loaded.warning.isEmpty())
        m_warnings.append(loaded.warning);
    return !SingleInstance::isHeld(Storage::folderPath());
}

BuildItem SendHistory::begin(const BuildItem &inspected,
                             const std::function<BuildItem(BuildItem)> &sending) {
    BuildItem row = inspected;
    bool found = false;
    // Newest first: the row the window would show at the top for this very bundle. A dry run's
    // row is never sent itself.
    for (const BuildItem &item : std::as_const(m_items)) {
        if (item.status != BuildItem::Status::validated && item.filePath == inspected.filePath &&
            item.packageName == inspected.packageName &&
            item.versionCode == inspected.versionCode) {
            row = item;
            found = true;
            break;
        }
    }
    row = sending(row);
    if (!found) {
        row.id = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        row.date = now.addMSecs(-now.time().msec());
    }
    // A new send: its row is written even where the window removed the one it started from.
    HistoryChanges changes;
    changes.put(row);
    markWhileSending(row);
    write(changes);
    return row;
}

void SendHistory::finish(const BuildItem &row) {
    HistoryChanges changes;
    changes.update(row);
    write(changes);
    unmarkOnceDone(row);
}

void SendHistory::record(const BuildItem &row) {
    HistoryChanges changes;
    changes.put(row);
    markWhileSending(row);
    write(changes);
    unmarkOnceDone(row);
}

// Marked before the row is written being sent, and the mark taken away only once its end is
// written: a window starting meanwhile never takes the send for one cut off.
void SendHistory::markWhileSending(const BuildItem &row) {
    if (row.status == BuildItem::Status::uploading && !m_marks.contains(row.id))
        m_marks.emplace(row.id, std::make_unique<SendingMark>(Storage::folderPath(), row.id));
}

void SendHistory::unmarkOnceDone(const BuildItem &row) {
    if (row.status != BuildItem::Status::uploading)
        m_marks.erase(row.id);
}

QStringList SendHistory::takeWarnings() {
    return std::exchange(m_warnings, {});
}

void SendHistory::write(const HistoryChanges &changes) {
    Storage::Applied applied;
    if (const std::optional<QString> refusal = Storage::apply(changes, &applied)) {
        m_warnings.append(*refusal);
        // The list still says what this program did, for the rest of the command.
        m_items = changes.appliedTo(m_items);
        return;
    }
    m_items = std::move(applied.after);
}

std::optional<BuildItem> SendHistory::lastSentOf(const BuildItem &row) const {
    return Preflight::lastSentOf(m_items, row);
}
