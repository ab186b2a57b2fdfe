#include "protoreader.h"

#include "protowire.h"

#include <string_view>

ProtoReader::ProtoReader(QByteArray bytes)
    : m_bytes(std::move(bytes)) {}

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

std::optional<QByteArray> ProtoReader::firstPayload(const QByteArray &message, qint64 number) {
    const std::optional<std::string_view> payload = ProtoWire::firstPayload(
        std::string_view(message.constData(), std::size_t(message.size())), number);
    if (!payload)
        return std::nullopt;
    return QByteArray::fromRawData(payload->data(), qsizetype(payload->size()));
}

std::optional<ProtoReader::Field> ProtoReader::read(bool copyPayload) {
    const std::string_view message(m_bytes.constData(), std::size_t(m_bytes.size()));
    auto index = std::size_t(m_index);
    const std::optional<ProtoWire::Field> wire = ProtoWire::readField(message, index);
    m_index = qint64(index);
    if (!wire)
        return std::nullopt;

    Field field;
    field.number = wire->number;
    field.wireType = wire->wireType;
    field.varint = wire->varint;
    field.payloadStart = qint64(wire->payloadStart);
    field.payloadSize = qint64(wire->payloadSize);
    if (copyPayload && wire->wireType == ProtoWire::lengthDelimitedType)
        field.lengthDelimited =
            QByteArray(m_bytes.constData() + field.payloadStart, qsizetype(field.payloadSize));
    return field;
}
