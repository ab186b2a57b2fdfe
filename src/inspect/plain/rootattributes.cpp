#include "rootattributes.h"

#include "inspectfailure.h"
#include "protowire.h"
#include "utf8text.h"

#include <algorithm>
#include <limits>

// Every message is walked field by field and nested messages are read through views of their
// parent's bytes: no field list is built and no payload is copied, so a manifest of nothing but
// filler fields costs no memory beyond its own bytes.

namespace {

using ProtoWire::lengthDelimitedType;
using ProtoWire::varintType;

std::optional<std::int64_t> primitiveInt(std::string_view item) {
    namespace Fields = RootAttributes::Fields;
    const std::optional<std::string_view> primitive =
        ProtoWire::firstPayload(item, Fields::itemPrimitive);
    if (!primitive)
        return std::nullopt;
    std::size_t index = 0;
    while (const auto field = ProtoWire::readField(*primitive, index)) {
        if (field->wireType != varintType)
            continue;
        if (field->number != Fields::primitiveIntDecimal &&
            field->number != Fields::primitiveIntHexadecimal)
            continue;
        // A negative 32-bit value arrives sign-extended to 64 bits, above the signed range.
        if (*field->varint > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(*field->varint);
    }
    return std::nullopt;
}

// The first name, text value and compiled item of one attribute, found in a single pass.
struct AttributeParts {
    std::optional<std::string_view> name;
    std::optional<std::string_view> value;
    std::optional<std::string_view> item;
};

AttributeParts attributeParts(std::string_view attribute) {
    namespace Fields = RootAttributes::Fields;
    AttributeParts parts;
    std::size_t index = 0;
    while (const auto field = ProtoWire::readField(attribute, index)) {
        if (field->wireType != lengthDelimitedType)
            continue;
        std::optional<std::string_view> *slot = nullptr;
        if (field->number == Fields::attributeName)
            slot = &parts.name;
        else if (field->number == Fields::attributeValue)
            slot = &parts.value;
        else if (field->number == Fields::attributeCompiledItem)
            slot = &parts.item;
        if (slot && !*slot)
            *slot = ProtoWire::payload(attribute, *field);
    }
    return parts;
}

} // namespace

namespace RootAttributes {

std::map<std::string, std::string> read(std::string_view manifest,
                                        const std::vector<std::string> &only) {
    const std::optional<std::string_view> root =
        ProtoWire::firstPayload(manifest, Fields::nodeElement);
    if (!root)
        throw InspectFailure::malformedManifest();

    std::map<std::string, std::string> attributes;
    std::size_t index = 0;
    while (const auto field = ProtoWire::readField(*root, index)) {
        if (field->number != Fields::elementAttribute || field->wireType != lengthDelimitedType)
            continue;
        const AttributeParts parts = attributeParts(ProtoWire::payload(*root, *field));
        if (!parts.name || parts.name->empty() || !Utf8Text::isValid(*parts.name))
            continue;
        const std::string_view name = *parts.name;
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            continue;
        if (parts.value && !parts.value->empty() && Utf8Text::isValid(*parts.value)) {
            attributes.insert_or_assign(std::string(name), std::string(*parts.value));
            continue;
        }
        if (!parts.item)
            continue;
        if (const auto number = primitiveInt(*parts.item))
            attributes.insert_or_assign(std::string(name), std::to_string(*number));
    }
    return attributes;
}

std::optional<std::int64_t> decimalInt64(std::string_view text) {
    std::size_t position = 0;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        position = 1;
    }
    if (position == text.size())
        return std::nullopt;

    // The magnitude is gathered unsigned so that the most negative value still fits.
    const std::uint64_t limit = negative
                                    ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                    : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                  : -std::int64_t(magnitude);
    return std::int64_t(magnitude);
}

} // namespace RootAttributes
