#pragma once

#include "builditem.h"

#include <QList>
#include <QString>
#include <optional>

// The history: the whole build list as one JSON file, items.json, under
// $XDG_DATA_HOME/Vantrove.
//
// A history is never lost to a save: one whose content does not read is copied aside once at
// start-up; one that exists but cannot be read at all (no permission, not a regular file, too
// large) is renamed aside, and if even that fails every save is refused, with the reason, rather
// than written over it.
namespace Storage {

// Path of items.json; creates the folder on the way (a failure there is ignored).
[[nodiscard]] QString fileURL();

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
};

// The list the application starts with: the file read, one bad row making the whole file
// unreadable (empty list), rows left uploading turned into failed "Envoi interrompu". Before
// reading, temporary files that an interrupted save left beside items.json (items.json.XXXXXX,
// older than a minute) are removed. An unreadable content is first copied aside once, next to
// it, as items.json.unreadable-<yyyyMMddTHHmmssZ>; a file that cannot be read at all is renamed
// to that name instead. Nothing else is written. Touches no shared state: may run on any thread.
[[nodiscard]] LoadResult load();

// Writes the whole list atomically, pretty-printed, then syncs the folder so that the rename
// survives a power cut. Returns nothing when the list is on disk; otherwise a French text for
// the message line, and the old file is as it was. A save is refused when items.json exists but
// cannot be read and cannot be renamed aside either.
std::optional<QString> save(const QList<BuildItem> &items);

// The same list, read and repaired, but touching nothing on disk: no folder is created, nothing
// is removed, copied or renamed. For tools that only look at the history.
[[nodiscard]] QList<BuildItem> read();

} // namespace Storage
