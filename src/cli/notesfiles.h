#pragma once

#include "releaserules.h"

#include <QString>
#include <optional>

// Release notes read from files for `vantrove-cli send`: one file given for a language
// (`--notes-file LANGUAGE=FILE`), or a folder per language as fastlane lays them out
// (`DIR/<language>/changelogs/<versionCode>.txt`, else `changelogs/default.txt`) or as the Gradle
// plugin does (`DIR/<language>/<track>.txt`, else `default.txt`). A file that cannot be read or
// is not UTF-8 is said in French, naming it; the rules on the texts are the release rules'.
namespace NotesFiles {

// The largest notes file read: far more than 500 characters of any script, with room for
// white space around them.
inline constexpr qint64 maxFileSize = 64 * 1024;

// The text of one notes file, or what is wrong with it.
struct Read {
    QString text;
    std::optional<QString> problem;
};
[[nodiscard]] Read readText(const QString &path);

// "LANGUAGE=FILE" added to the notes, or what is wrong.
[[nodiscard]] std::optional<QString> addFile(ReleaseRules::NotesByLanguage &notes,
                                             const QString &argument);

// Every language folder of DIR added to the notes, in either layout, or what is wrong. A
// language folder without a file for this send gives no notes for that language.
[[nodiscard]] std::optional<QString> addFolder(ReleaseRules::NotesByLanguage &notes,
                                               const QString &folder,
                                               std::optional<qint64> versionCode,
                                               const QString &track);

} // namespace NotesFiles
