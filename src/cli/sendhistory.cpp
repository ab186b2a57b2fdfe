#include "sendhistory.h"

#include "preflight.h"

#include "historychanges.h"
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
    // Newest first: the row the window would show at the top for this very bundle.
    for (const BuildItem &item : std::as_const(m_items)) {
        if (item.filePath == inspected.filePath && item.packageName == inspected.packageName &&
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
    write(changes);
    return row;
}

void SendHistory::finish(const BuildItem &row) {
    HistoryChanges changes;
    changes.update(row);
    write(changes);
}

void SendHistory::record(const BuildItem &row) {
    HistoryChanges changes;
    changes.put(row);
    write(changes);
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
