#pragma once

#include <string>
#include <string_view>

// UTF-8 text as plain bytes (no Qt), with the rules of Qt's own decoder so that both halves of
// the program read the same bytes the same way.
namespace Utf8Text {

// Whether the bytes are well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing past U+10FFFF, no sequence cut short at the end.
[[nodiscard]] bool isValid(std::string_view bytes);

// The bytes as text: each byte that does not begin a well-formed sequence becomes U+FFFD and a
// leading byte-order mark is dropped, as QString::fromUtf8 does.
[[nodiscard]] std::string withReplacement(std::string_view bytes);

// Without the white space at either end, as QString::trimmed() sees it (ASCII blanks, U+0085
// and the Unicode space separators). `text` must be valid UTF-8.
[[nodiscard]] std::string_view trimmed(std::string_view text);

// Every occurrence of `from` replaced by `to`, left to right.
[[nodiscard]] std::string replaced(std::string_view text, std::string_view from,
                                   std::string_view to);

} // namespace Utf8Text
