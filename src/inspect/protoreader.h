#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Forward-only reader of the Protocol Buffers wire format that knows no message types: each
// call to next() yields one field with its number, wire type and raw payload. Anything it cannot
// read (truncation, groups, unknown wire types) simply ends the iteration. The Qt face of
// ProtoWire (plain/protowire.h), which does the reading.
class ProtoReader {
public:
    struct Field {
        qint64 number = 0;
        qint64 wireType = 0;
        // Only for wire type 2: a copy of the payload, possibly empty.
        std::optional<QByteArray> lengthDelimited;
        // Only for wire type 0: the raw value, without zig-zag or sign decoding.
        std::optional<quint64> varint;
        // For wire type 2: where the payload lies in bytes(), set by next() and skim() alike.
        qint64 payloadStart = 0;
        qint64 payloadSize = 0;
    };

    explicit ProtoReader(QByteArray bytes);

    // The next field, or nothing at the end of the message or at the first thing that cannot be
    // read. Not to be called again once it has returned nothing.
    [[nodiscard]] std::optional<Field> next();

    // The same as next(), except that a length-delimited payload is not copied: lengthDelimited
    // stays absent and payloadStart and payloadSize say where it is. Walking a message with
    // skim() costs no memory however many fields it holds, so a caller can step over what it
    // does not need and look only at the payloads it wants (see payload()).
    [[nodiscard]] std::optional<Field> skim();

    // The payload of a length-delimited field read by this reader, sharing this reader's bytes
    // instead of copying them: valid only while the bytes given to the constructor live.
    [[nodiscard]] QByteArray payload(const Field &field) const;

    // The payload of the first field of `message` with this number and wire type 2, as a view of
    // `message` (valid while it lives), or nothing.
    [[nodiscard]] static std::optional<QByteArray> firstPayload(const QByteArray &message,
                                                                qint64 number);

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    [[nodiscard]] qint64 index() const { return m_index; }

private:
    [[nodiscard]] std::optional<Field> read(bool copyPayload);

    QByteArray m_bytes;
    qint64 m_index = 0;
};
