#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of bytes that must be UTF-8, or absent when they are not: an invalid byte and a
// sequence cut short at the end both fail, and a leading byte-order mark is kept as a character.
[[nodiscard]] std::optional<QString> strictUtf8(const QByteArray &bytes);
