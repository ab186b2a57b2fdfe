#include "protoreader.h"

namespace {

constexpr int maxVarintBytes = 10;

enum WireType : quint64 {
    varintType = 0,
    fixed64Type = 1,
    lengthDelimitedType = 2,
    fixed32Type = 5
};

} // namespace

ProtoReader::ProtoReader(QByteArray bytes)
    : m_bytes(std::move(bytes)) {}

std::optional<quint64> ProtoReader::readVarint() {
    const qint64 size = m_bytes.size();
    if (m_index >= size)
        return std::nullopt;

    const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData());
    quint64 value = 0;
    for (int k = 0; k < maxVarintBytes - 1; ++k) {
        if (m_index + k >= size) {
            m_index = size;
            return std::nullopt;
        }
        const uchar byte = data[m_index + k];
        value |= quint64(byte & 0x7F) << (7 * k);
        if ((byte & 0x80) == 0) {
            m_index += k + 1;
            return value;
        }
    }

    // Nine groups carry 63 bits: of the tenth byte only the lowest bit still fits.
    if (m_index + maxVarintBytes - 1 >= size) {
        m_index = size;
        return std::nullopt;
    }
    const uchar last = data[m_index + maxVarintBytes - 1];
    m_index += maxVarintBytes;
    if (last & 0x80)
        return std::nullopt;
    return value | (quint64(last & 0x01) << 63);
}

std::optional<ProtoReader::Field> ProtoReader::next() {
    return read(true);
}

std::optional<ProtoReader::Field> ProtoReader::skim() {
    return read(false);
}

QByteArray ProtoReader::payload(const Field &field) const {
    return QByteArray::fromRawData(m_bytes.constData() + field.payloadStart,
                                   qsizetype(field.payloadSize));
}

std::optional<ProtoReader::Field> ProtoReader::read(bool copyPayload) {
    const std::optional<quint64> tag = readVarint();
    if (!tag)
        return std::nullopt;

    Field field;
    field.number = qint64(*tag >> 3);
    field.wireType = qint64(*tag & 7);

    switch (*tag & 7) {
    case varintType:
        field.varint = readVarint();
        if (!field.varint)
            return std::nullopt;
        return field;
    case fixed64Type:
    case fixed32Type: {
        const qint64 width = (*tag & 7) == fixed64Type ? 8 : 4;
        if (remaining() < width)
            return std::nullopt;
        m_index += width;
        return field;
    }
    case lengthDelimitedType: {
        const std::optional<quint64> length = readVarint();
        if (!length)
            return std::nullopt;
        // Compared unsigned so that a length of 2^63 or more cannot wrap around.
        if (*length > quint64(remaining()))
            return std::nullopt;
        const auto count = qsizetype(*length);
        field.payloadStart = m_index;
        field.payloadSize = count;
        if (copyPayload)
            field.lengthDelimited = QByteArray(m_bytes.constData() + m_index, count);
        m_index += count;
        return field;
    }
    default:
        // Groups (3, 4) are not stepped over, and 6 and 7 do not exist.
        return std::nullopt;
    }
}
