#include "protowire.h"

namespace {

constexpr int maxVarintBytes = 10;
constexpr std::uint64_t fixed64Type = 1;
constexpr std::uint64_t fixed32Type = 5;

std::optional<std::uint64_t> readVarint(std::string_view bytes, std::size_t &index) {
    const std::size_t size = bytes.size();
    if (index >= size)
        return std::nullopt;

    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::uint64_t value = 0;
    for (int k = 0; k < maxVarintBytes - 1; ++k) {
        if (index + k >= size) {
            index = size;
            return std::nullopt;
        }
        const unsigned char byte = data[index + k];
        value |= std::uint64_t(byte & 0x7F) << (7 * k);
        if ((byte & 0x80) == 0) {
            index += k + 1;
            return value;
        }
    }

    // Nine groups carry 63 bits: of the tenth byte only the lowest bit still fits.
    if (index + maxVarintBytes - 1 >= size) {
        index = size;
        return std::nullopt;
    }
    const unsigned char last = data[index + maxVarintBytes - 1];
    index += maxVarintBytes;
    if (last & 0x80)
        return std::nullopt;
    return value | (std::uint64_t(last & 0x01) << 63);
}

} // namespace

namespace ProtoWire {

std::optional<Field> readField(std::string_view message, std::size_t &index) {
    const std::optional<std::uint64_t> tag = readVarint(message, index);
    if (!tag)
        return std::nullopt;

    Field field;
    field.number = std::int64_t(*tag >> 3);
    field.wireType = std::int64_t(*tag & 7);
    const std::size_t remaining = message.size() - index;

    switch (*tag & 7) {
    case std::uint64_t(varintType):
        field.varint = readVarint(message, index);
        if (!field.varint)
            return std::nullopt;
        return field;
    case fixed64Type:
    case fixed32Type: {
        const std::size_t width = (*tag & 7) == fixed64Type ? 8 : 4;
        if (remaining < width)
            return std::nullopt;
        index += width;
        return field;
    }
    case std::uint64_t(lengthDelimitedType): {
        const std::optional<std::uint64_t> length = readVarint(message, index);
        if (!length)
            return std::nullopt;
        // Compared unsigned so that a length of 2^63 or more cannot wrap around.
        if (*length > std::uint64_t(message.size() - index))
            return std::nullopt;
        field.payloadStart = index;
        field.payloadSize = std::size_t(*length);
        index += field.payloadSize;
        return field;
    }
    default:
        // Groups (3, 4) are not stepped over, and 6 and 7 do not exist.
        return std::nullopt;
    }
}

std::optional<std::string_view> firstPayload(std::string_view message, std::int64_t number) {
    std::size_t index = 0;
    while (const auto field = readField(message, index)) {
        if (field->number == number && field->wireType == lengthDelimitedType)
            return payload(message, *field);
    }
    return std::nullopt;
}

} // namespace ProtoWire
