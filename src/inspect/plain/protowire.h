#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Forward-only reading of the Protocol Buffers wire format that knows no message types (plain
// C++, no Qt; ProtoReader is its Qt face): each call to readField() yields one field with its
// number, wire type and where its payload lies. Anything it cannot read (truncation, groups,
// unknown wire types) ends the iteration.
namespace ProtoWire {

inline constexpr std::int64_t varintType = 0;
inline constexpr std::int64_t lengthDelimitedType = 2;

struct Field {
    std::int64_t number = 0;
    std::int64_t wireType = 0;
    // Only for wire type 0: the raw value, without zig-zag or sign decoding.
    std::optional<std::uint64_t> varint;
    // For wire type 2: where the payload lies in the message.
    std::size_t payloadStart = 0;
    std::size_t payloadSize = 0;
};

// The field at `index` in `message`, moving `index` past it; nothing at the end of the message
// or at the first thing that cannot be read (`index` then says how far reading got). Not to be
// called again once it has returned nothing.
[[nodiscard]] std::optional<Field> readField(std::string_view message, std::size_t &index);

// The payload of a field read from `message`, as a view of it.
[[nodiscard]] inline std::string_view payload(std::string_view message, const Field &field) {
    return message.substr(field.payloadStart, field.payloadSize);
}

// The payload of the first field with this number and wire type 2, as a view, or nothing.
[[nodiscard]] std::optional<std::string_view> firstPayload(std::string_view message,
                                                           std::int64_t number);

} // namespace ProtoWire
