#pragma once

#include "builditem.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The history as `vantrove-cli send` writes it: only while holding the same lock as the
// window (instance.lock beside items.json), and for the whole send, so that no window starts
// over a list that is about to change under it. A window that is already open keeps the list
// in memory and saves all of it after each change: the CLI then writes nothing (its row would
// be overwritten, or overwrite the window's rows); it reads the file only to know the row, and
// the send hands the finished row to the window instead.
class SendHistory {
public:
    SendHistory();
    ~SendHistory();

    // Takes the lock and reads the history (rows cut off by an earlier exit come back failed).
    // False when another program holds the lock: the history is then only read, never written.
    [[nodiscard]] bool open();

    // The newest row of this file and version, or the inspected one when there is none, as
    // `sending` makes it (uploading to its track, with the command's choices); saved, at the top
    // for a new row. Returns the row as written.
    BuildItem begin(const BuildItem &inspected,
                    const std::function<BuildItem(BuildItem)> &sending);
    // The package's last bundle sent from this history, for the pre-flight's comparisons.
    [[nodiscard]] std::optional<BuildItem> lastSentOf(const BuildItem &row) const;

    // Replaces the row of the same id and saves.
    void finish(const BuildItem &row);
    // A row of its own (a move of a release on Play) at the top, saved.
    void record(const BuildItem &row);
    // The rows as read, newest first.
    [[nodiscard]] const QList<BuildItem> &items() const { return m_items; }

    // French texts for standard error: a history put aside at reading, a save refused.
    [[nodiscard]] QStringList takeWarnings();

private:
    void save();

    std::unique_ptr<QLockFile> m_lock; // held: the history is ours to write
    QList<BuildItem> m_items;
    QStringList m_warnings;
};
