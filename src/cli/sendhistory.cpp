#include "sendhistory.h"

#include "preflight.h"

#include "storage.h"

#include <QDateTime>
#include <QFileInfo>

SendHistory::SendHistory() = default;
SendHistory::~SendHistory() = default;

bool SendHistory::open() {
    const QString folder = QFileInfo(Storage::fileURL()).absolutePath();
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    // As the window does: a lock is taken over only when its owner is gone, never by age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_items = Storage::read();
        return false;
    }
    Storage::LoadResult loaded = Storage::load();
    m_items = loaded.items;
    if (!loaded.warning.isEmpty())
        m_warnings.append(loaded.warning);
    return true;
}

BuildItem SendHistory::begin(const BuildItem &inspected,
                             const std::function<BuildItem(BuildItem)> &sending) {
    BuildItem row = inspected;
    qsizetype index = -1;
    // Newest first: the row the window would show at the top for this very bundle.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const BuildItem &item = m_items.at(i);
        if (item.filePath == inspected.filePath && item.packageName == inspected.packageName &&
            item.versionCode == inspected.versionCode) {
            index = i;
            row = item;
            break;
        }
    }
    row = sending(row);
    if (index < 0) {
        row.id = QUuid::createUuid();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        row.date = now.addMSecs(-now.time().msec());
        m_items.prepend(row);
    } else {
        m_items[index] = row;
    }
    save();
    return row;
}

void SendHistory::finish(const BuildItem &row) {
    for (BuildItem &item : m_items) {
        if (item.id == row.id) {
            item = row;
            save();
            return;
        }
    }
}

void SendHistory::record(const BuildItem &row) {
    m_items.prepend(row);
    save();
}

QStringList SendHistory::takeWarnings() {
    return std::exchange(m_warnings, {});
}

void SendHistory::save() {
    if (!m_lock)
        return;
    if (const std::optional<QString> refusal = Storage::save(m_items))
        m_warnings.append(*refusal);
}

std::optional<BuildItem> SendHistory::lastSentOf(const BuildItem &row) const {
    return Preflight::lastSentOf(m_items, row);
}
