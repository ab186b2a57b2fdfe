#pragma once

#include <QString>

namespace Updater {

// The text as one single-quoted word that bash takes literally, whatever it holds (spaces,
// quotes, $, back quotes, backslashes, line breaks): each ' becomes '\''.
[[nodiscard]] QString shellWord(const QString &text);

} // namespace Updater
