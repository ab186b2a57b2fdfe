#include "utf8text.h"

#include <cstdint>

namespace {

// The length of the well-formed sequence at `at`, or 0 when there is none; `point` receives
// its code point.
std::size_t sequenceAt(std::string_view bytes, std::size_t at, char32_t &point) {
    const auto byte = [&](std::size_t k) { return std::uint8_t(bytes[at + k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (byte(k) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

bool isSpace(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

namespace Utf8Text {

bool isValid(std::string_view bytes) {
    char32_t point = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at, point);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string withReplacement(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    char32_t point = 0;
    // A leading byte-order mark is taken for one and dropped.
    std::size_t start = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        start = 3;
    for (std::size_t at = start; at < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, at, point);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        text.append(bytes.substr(at, length));
        at += length;
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    char32_t point = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t length = sequenceAt(text, start, point);
        if (length == 0 || !isSpace(point))
            break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Back to the lead byte of the last character.
        std::size_t lead = end - 1;
        while (lead > start && (std::uint8_t(text[lead]) & 0xC0) == 0x80)
            --lead;
        const std::size_t length = sequenceAt(text, lead, point);
        if (length != end - lead || !isSpace(point))
            break;
        end = lead;
    }
    return text.substr(start, end - start);
}

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(text);
    std::string result;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos;
         at = found + from.size()) {
        result.append(text.substr(at, found - at));
        result.append(to);
    }
    result.append(text.substr(at));
    return result;
}

} // namespace Utf8Text
