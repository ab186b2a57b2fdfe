#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

// The text of bytes that must be UTF-8, or absent when they are not: an invalid byte and a
// sequence cut short at the end both fail, and a leading byte-order mark is kept as a character.
[[nodiscard]] std::optional<QString> strictUtf8(const QByteArray &bytes);

// Text from UTF-8 bytes of the plain C++ code, every character kept, a leading byte-order mark
// included (QString::fromUtf8 would drop it); an invalid byte becomes U+FFFD.
[[nodiscard]] QString textOfUtf8(std::string_view bytes);
