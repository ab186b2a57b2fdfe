#pragma once

#include "builditem.h"
#include "historychanges.h"

#include <QList>
#include <QString>
#include <optional>

// The history: the whole build list as one JSON file, items.json, under
// $XDG_DATA_HOME/Vantrove.
//
// Several programs write it (the window, `vantrove-cli send`, the moves), each only its own
// changes: a write takes the short lock items.json.lock beside it (HistoryLock), reads the file
// as it is now, lays its changes on it (HistoryChanges) and replaces it, so that the rows the
// others wrote meanwhile stay.
//
// A history is never lost to a save: one whose content does not read is copied aside once at
// start-up; one that exists but cannot be read at all (no permission, not a regular file, too
// large) is renamed aside, and if even that fails every save is refused, with the reason, rather
// than written over it.
namespace Storage {

// The folder of the history and of instance.lock; nothing is created.
[[nodiscard]] QString folderPath();
// Path of items.json; nothing is created (a write makes the folder).
[[nodiscard]] QString filePath();

// What start-up found.
struct LoadResult {
    QList<BuildItem> items;
    // For the message line when the history could not be used as it was and the user should
    // know or act: it was put aside unread, or it could not even be put aside and nothing will
    // be saved. Empty otherwise (a history whose content does not read is copied aside without
    // a word, as before).
    QString warning;
    // How many rows were turned from being sent into failed "Envoi interrompu": the list
    // differs from the file and is to be saved.
    int repaired = 0;
    // Those rows: a writer lays them on the file as HistoryChanges::interrupt.
    QList<QUuid> interrupted;
};

// The list the application starts with: the file read, one bad row making the whole file
// unreadable (empty list), rows left uploading turned into failed "Envoi interrompu" unless a
// live program still sends them (it holds their SendingMark). Before
// reading, temporary files that an interrupted save left beside items.json (items.json.XXXXXX,
// older than a minute) are removed. An unreadable content is first copied aside once, next to
// it, as items.json.unreadable-<yyyyMMddTHHmmssZ>; a file that cannot be read at all is renamed
// to that name instead. Nothing else is written. Touches no shared state: may run on any thread.
[[nodiscard]] LoadResult load();

// Lays one program's changes on the history as the file holds it now, under the history's lock,
// and writes the result atomically, pretty-printed, then syncs the folder so that the rename
// survives a power cut (nothing is written when nothing changes). Returns nothing when the
// changes are on disk; otherwise a French text for the message line ("disque plein", a folder
// in read-only…), and the old file is as it was. Refused when items.json exists but cannot be
// read and cannot be renamed aside either; a file whose content does not read is copied aside
// once and the changes laid on an empty list. The folder is made on the way. Blocks on the
// disk and on other writers (10 s at most): for worker threads and tools.
struct Applied {
    bool read = false;       // the file was read (a refusal may come before)
    bool found = false;      // and held a history (it was not missing, nor put aside)
    QList<BuildItem> before; // the file as read under the lock
    QList<BuildItem> after;  // as it is once the changes are written (or not, on a failure)
    QByteArray stamp;        // stamp() of the file then
    // HistoryChanges::digest() of each row of `after`, when the write made them on its way
    // (empty otherwise).
    QList<size_t> digests;
};
// `threads`: how many threads read and write a long history. A program that runs for long (the
// window) gives 1: each thread's allocations stay in a heap of its own, which keeps tens of MB
// of a long history after the write.
std::optional<QString> apply(const HistoryChanges &changes, Applied *applied = nullptr,
                             int threads = 4);

// What tells one version of items.json from another without reading it (device, inode, size,
// modification time); empty when there is none.
[[nodiscard]] QByteArray stamp();

// Writes exactly this list over the history, under the same lock: for tests and tools that set
// a history up, never for a program that shares it.
std::optional<QString> save(const QList<BuildItem> &items);

// The same list, read and repaired, but touching nothing on disk: no folder is created, nothing
// is removed, copied or renamed. For tools that only look at the history.
[[nodiscard]] QList<BuildItem> read();
// The rows read() gives, each as its compact JSON form on a line of its own, made as the file is
// read: the rows themselves are never all held. Empty when read() is.
[[nodiscard]] QByteArray readLines();

} // namespace Storage
