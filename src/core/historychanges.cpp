#include "historychanges.h"

#include <QJsonObject>

void HistoryChanges::put(const BuildItem &row, const QUuid &after) {
    // A row removed, then put, is taken out of where it stood and comes in as a new one: it
    // stays in m_removed beside its entry.
    const auto found = m_index.constFind(row.id);
    if (found != m_index.cend()) {
        // Where a row first came in stays its place; a put brings it in even where an update
        // would not.
        Entry &entry = m_entries[*found];
        entry.row = row;
        entry.onlyIfThere = false;
        return;
    }
    m_index.insert(row.id, m_entries.size());
    m_entries.append({row, after, false});
}

void HistoryChanges::update(const BuildItem &row) {
    const auto found = m_index.constFind(row.id);
    if (found != m_index.cend()) {
        m_entries[*found].row = row;
        return;
    }
    if (m_removed.contains(row.id))
        return;
    m_index.insert(row.id, m_entries.size());
    m_entries.append({row, {}, true});
}

void HistoryChanges::remove(const QUuid &id) {
    // A new row that followed this one now follows the row this one followed.
    if (const auto found = m_index.constFind(id); found != m_index.cend()) {
        const QUuid above = m_entries.at(*found).after;
        for (Entry &entry : m_entries) {
            if (entry.after == id)
                entry.after = above;
        }
    }
    forget({id});
    m_removed.insert(id);
}

void HistoryChanges::interrupt(const QUuid &id) {
    if (!m_removed.contains(id))
        m_interrupted.insert(id);
}

void HistoryChanges::add(const HistoryChanges &later) {
    for (const QUuid &id : later.m_removed)
        remove(id);
    for (const Entry &entry : later.m_entries) {
        if (entry.onlyIfThere)
            update(entry.row);
        else
            put(entry.row, entry.after);
    }
    for (const QUuid &id : later.m_interrupted)
        interrupt(id);
}

void HistoryChanges::forget(const QSet<QUuid> &ids) {
    bool any = false;
    for (const QUuid &id : ids) {
        m_removed.remove(id);
        m_interrupted.remove(id);
        any = m_index.contains(id) || any;
    }
    if (!any)
        return;
    QList<Entry> kept;
    kept.reserve(m_entries.size());
    m_index.clear();
    for (Entry &entry : m_entries) {
        if (ids.contains(entry.row.id))
            continue;
        m_index.insert(entry.row.id, kept.size());
        kept.append(std::move(entry));
    }
    m_entries = std::move(kept);
}

bool HistoryChanges::isEmpty() const {
    return m_entries.isEmpty() && m_removed.isEmpty() && m_interrupted.isEmpty();
}

QSet<QUuid> HistoryChanges::ids() const {
    QSet<QUuid> ids = m_removed;
    for (const Entry &entry : m_entries)
        ids.insert(entry.row.id);
    return ids;
}

bool HistoryChanges::touches(const QUuid &id) const {
    return m_index.contains(id) || m_removed.contains(id);
}

QList<BuildItem> HistoryChanges::rows() const {
    QList<BuildItem> rows;
    rows.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        rows.append(entry.row);
    return rows;
}

QList<BuildItem> HistoryChanges::appliedTo(const QList<BuildItem> &rows) const {
    // One pass over the history: rows kept, replaced or dropped where they stand; then the new
    // rows, each below the row it followed in its program's list.
    QList<BuildItem> merged;
    merged.reserve(rows.size() + m_entries.size());
    QSet<QUuid> present;
    // A removed row's place, for a new row that followed it: the row kept above it.
    QHash<QUuid, QUuid> placeOf;
    for (const BuildItem &row : rows) {
        if (m_removed.contains(row.id) || present.contains(row.id)) {
            placeOf.insert(row.id, merged.isEmpty() ? QUuid() : merged.constLast().id);
            continue;
        }
        present.insert(row.id);
        const auto found = m_index.constFind(row.id);
        if (found != m_index.cend()) {
            merged.append(m_entries.at(*found).row);
            continue;
        }
        if (row.status == BuildItem::Status::uploading && m_interrupted.contains(row.id)) {
            BuildItem cut = row;
            cut.markInterrupted();
            merged.append(cut);
            continue;
        }
        merged.append(row);
    }
    QList<const Entry *> added;
    for (const Entry &entry : m_entries) {
        if (!entry.onlyIfThere && !present.contains(entry.row.id))
            added.append(&entry);
    }
    if (added.isEmpty())
        return merged;
    // Rows that follow a new row of the same program go in after it: placed in the order they
    // were put, each finds the one it follows already in.
    QHash<QUuid, qsizetype> position;
    auto rebuild = [&] {
        position.clear();
        for (qsizetype i = 0; i < merged.size(); ++i)
            position.insert(merged.at(i).id, i);
    };
    QList<BuildItem> onTop;
    QList<std::pair<const Entry *, QUuid>> following; // with the row it goes below
    for (const Entry *entry : added) {
        QUuid above = entry->after;
        if (!present.contains(above) && !m_index.contains(above))
            above = placeOf.value(above);
        if (above.isNull())
            onTop.append(entry->row);
        else
            following.append({entry, above});
    }
    // Rows put on top in turn: the one put last is the newest, on top.
    QList<BuildItem> top;
    top.reserve(onTop.size() + merged.size());
    for (auto it = onTop.crbegin(); it != onTop.crend(); ++it)
        top.append(*it);
    top.append(std::move(merged));
    merged = std::move(top);
    if (following.isEmpty())
        return merged;
    rebuild();
    for (const auto &[entry, after] : following) {
        const auto above = position.constFind(after);
        const qsizetype at = above == position.cend() ? 0 : *above + 1;
        merged.insert(at, entry->row);
        // Few rows come in at once: the positions after `at` are moved on.
        for (auto it = position.begin(); it != position.end(); ++it) {
            if (*it >= at)
                ++*it;
        }
        position.insert(entry->row.id, at);
    }
    return merged;
}

size_t HistoryChanges::digest(const BuildItem &row) {
    return digest(row.toJson());
}

size_t HistoryChanges::digest(const QJsonObject &row) {
    return qHash(row);
}

HistoryChanges::Digests HistoryChanges::digestsOf(const QList<BuildItem> &rows) {
    Digests digests;
    digests.reserve(rows.size());
    for (const BuildItem &row : rows)
        digests.insert(row.id, digest(row));
    return digests;
}

HistoryChanges HistoryChanges::since(Digests &known, const QList<BuildItem> &after,
                                     const QList<size_t> &digests) {
    const bool made = digests.size() == after.size();
    HistoryChanges changes;
    Digests now;
    now.reserve(after.size());
    QUuid above;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const BuildItem &row = after.at(i);
        const size_t value = made ? digests.at(i) : digest(row);
        now.insert(row.id, value);
        const auto found = known.constFind(row.id);
        if (found == known.cend() || *found != value)
            changes.put(row, above);
        above = row.id;
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!now.contains(it.key()))
            changes.m_removed.insert(it.key());
    }
    known = std::move(now);
    return changes;
}
