#pragma once

#include "builditem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

// What one program changed in the history, to be laid onto what the file holds when it is
// written: every program that writes items.json (the window, `vantrove-cli send`, the moves)
// writes only its own changes, so that the rows of the others stay. Rows are known by id; the
// state laid on last wins, and a removed row stays removed.
class HistoryChanges {
public:
    // A row written by this program: it replaces the row of the same id where that one stands,
    // or comes in just below the row `after` (the one above it in this program's list), on top
    // when `after` is null or no longer there. A row removed before is put as a new one.
    void put(const BuildItem &row, const QUuid &after = {});
    // A row replaced only if the history still holds it: the end of a send whose row may have
    // been removed meanwhile.
    void update(const BuildItem &row);
    void remove(const QUuid &id);
    // A row found being sent when the program started, its send cut off: failed "Envoi
    // interrompu", unless the file no longer holds it being sent (its send ended meanwhile).
    void interrupt(const QUuid &id);

    // Lays later changes over these, as if they were made after.
    void add(const HistoryChanges &later);
    // Takes out the changes of these rows.
    void forget(const QSet<QUuid> &ids);

    [[nodiscard]] bool isEmpty() const;
    // The ids of the rows this program put, updated or removed (not those only interrupted).
    [[nodiscard]] QSet<QUuid> ids() const;
    [[nodiscard]] bool touches(const QUuid &id) const;
    // The rows put or updated, in the order they were first changed.
    [[nodiscard]] QList<BuildItem> rows() const;
    [[nodiscard]] const QSet<QUuid> &removed() const { return m_removed; }

    // The history `rows` (newest first) with these changes laid on.
    [[nodiscard]] QList<BuildItem> appliedTo(const QList<BuildItem> &rows) const;

    // What tells one state of a row from another: a hash of its JSON form.
    [[nodiscard]] static size_t digest(const BuildItem &row);
    [[nodiscard]] static size_t digest(const QJsonObject &row); // of BuildItem::toJson()
    using Digests = QHash<QUuid, size_t>;
    [[nodiscard]] static Digests digestsOf(const QList<BuildItem> &rows);
    // What others wrote between two readings of the file: every row of `after` whose id is not
    // in `known` or whose digest differs, as a put at its place, and the ids of `known` that
    // `after` no longer holds. `known` (the digests of the first reading, kept instead of its
    // rows) is brought up to `after`.
    // `digests`, when not empty, are those of `after`'s rows, made already.
    [[nodiscard]] static HistoryChanges since(Digests &known, const QList<BuildItem> &after,
                                              const QList<size_t> &digests = {});

    struct Entry {
        BuildItem row;
        QUuid after;
        bool onlyIfThere = false; // update(): never brings a row back
    };
    // The rows put or updated, in the order they were first changed.
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
    QHash<QUuid, qsizetype> m_index; // id → position in m_entries
    QSet<QUuid> m_removed;
    QSet<QUuid> m_interrupted;
};
