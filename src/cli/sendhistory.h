#pragma once

#include "builditem.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The history as `vantrove-cli send` and the moves write it: each change of their row is laid
// on the file as it is at that moment (Storage::apply, under the history's short lock), so that
// the rows an open window or another command wrote meanwhile stay, and the row is kept whether
// or not a window is open. A window that is open takes the row in when it next reads the file,
// or at once when the row is handed to it at the end.
class SendHistory {
public:
    SendHistory();
    ~SendHistory();

    // Reads the history (rows cut off by an earlier exit come back failed, in this list only).
    // False when a window is open on this history: the row is written all the same, and is to
    // be handed to the window at the end so that it shows at once.
    [[nodiscard]] bool open();

    // The newest row of this file and version, or the inspected one when there is none, as
    // `sending` makes it (uploading to its track, with the command's choices); saved, at the top
    // for a new row. Returns the row as written.
    BuildItem begin(const BuildItem &inspected,
                    const std::function<BuildItem(BuildItem)> &sending);
    // The package's last bundle sent from this history, for the pre-flight's comparisons.
    [[nodiscard]] std::optional<BuildItem> lastSentOf(const BuildItem &row) const;

    // Replaces the row of the same id and saves; a row removed meanwhile (from the window)
    // stays removed.
    void finish(const BuildItem &row);
    // A row of its own (a move of a release on Play) at the top, saved; a later record() or
    // finish() of the same id replaces it.
    void record(const BuildItem &row);
    // The rows as last read, newest first.
    [[nodiscard]] const QList<BuildItem> &items() const { return m_items; }

    // French texts for standard error: a history put aside at reading, a save refused (a folder
    // in read-only, a full disk).
    [[nodiscard]] QStringList takeWarnings();

private:
    void write(const class HistoryChanges &changes);
    // Holds the row's SendingMark while it is being sent.
    void markWhileSending(const BuildItem &row);
    void unmarkOnceDone(const BuildItem &row);

    QList<BuildItem> m_items;
    std::map<QUuid, std::unique_ptr<class SendingMark>> m_marks;
    QStringList m_warnings;
};
