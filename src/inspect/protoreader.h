#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Forward-only reader of the Protocol Buffers wire format that knows no message types: each
// call to next() yields one field with its number, wire type and raw payload. Anything it cannot
// read (truncation, groups, unknown wire types) simply ends the iteration.
class ProtoReader {
public:
    struct Field {
        qint64 number = 0;
        qint64 wireType = 0;
        // Only for wire type 2: a copy of the payload, possibly empty.
        std::optional<QByteArray> lengthDelimited;
        // Only for wire type 0: the raw value, without zig-zag or sign decoding.
        std::optional<quint64> varint;
    };

    explicit ProtoReader(QByteArray bytes);

    // The next field, or nothing at the end of the message or at the first thing that cannot be
    // read. Not to be called again once it has returned nothing.
    [[nodiscard]] std::optional<Field> next();

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    [[nodiscard]] qint64 index() const { return m_index; }

private:
    [[nodiscard]] std::optional<quint64> readVarint();
    [[nodiscard]] qint64 remaining() const { return qint64(m_bytes.size()) - m_index; }

    QByteArray m_bytes;
    qint64 m_index = 0;
};
