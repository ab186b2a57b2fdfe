#pragma once

#include "builditem.h"

#include <QList>
#include <QString>

// The history: the whole build list as one JSON file, items.json, under
// $XDG_DATA_HOME/Vantrove. It never reports a failure.
namespace Storage {

// Path of items.json; creates the folder on the way (a failure there is ignored).
[[nodiscard]] QString fileURL();

// Writes the whole list atomically, pretty-printed; failures are silent and leave the old file.
void save(const QList<BuildItem> &items);

// The list the application starts with: the file read, one bad row making the whole file
// unreadable (empty list), rows left uploading turned into failed "Envoi interrompu". Nothing
// is written back, except that an unreadable file is first copied aside once, next to it, as
// items.json.unreadable-<yyyyMMddTHHmmssZ>, so that the next save cannot lose its rows.
[[nodiscard]] QList<BuildItem> loadAtStartup();

// The same list, read and repaired, but touching nothing on disk: no folder is created and an
// unreadable file is not copied aside. For tools that only look at the history.
[[nodiscard]] QList<BuildItem> read();

} // namespace Storage
