#pragma once

#include <string>
#include <string_view>

// A JSON string literal, quotes included, for UTF-8 text, in plain C++ for the Qt-free front:
// escaped as Qt's JSON writer escapes it (JsonLine), so both halves of the tool write the same
// bytes: the quote, the backslash and the control characters below U+0020 (\b \f \n \r \t, the
// others as \u00xx in lower case); everything else, U+007F and non-ASCII included, as it is.
[[nodiscard]] std::string jsonText(std::string_view utf8);
