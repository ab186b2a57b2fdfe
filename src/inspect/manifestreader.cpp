#include "manifestreader.h"

#include "utf8.h"

#include "aabinspector.h"
#include "protoreader.h"

#include <QList>
#include <limits>

namespace {

using FieldList = QList<ProtoReader::Field>;

FieldList readAll(const QByteArray &bytes) {
    FieldList fields;
    ProtoReader reader(bytes);
    while (auto field = reader.next())
        fields.append(std::move(*field));
    return fields;
}

const ProtoReader::Field *firstLengthDelimited(const FieldList &fields, qint64 number) {
    for (const auto &field : fields) {
        if (field.number == number && field.wireType == 2)
            return &field;
    }
    return nullptr;
}

std::optional<QString> string(const FieldList &fields, qint64 number) {
    const auto *field = firstLengthDelimited(fields, number);
    if (!field)
        return std::nullopt;
    return strictUtf8(*field->lengthDelimited);
}

std::optional<qint64> primitiveInt(const QByteArray &item) {
    const FieldList itemFields = readAll(item);
    const auto *primitive = firstLengthDelimited(itemFields, ManifestReader::Fields::itemPrimitive);
    if (!primitive)
        return std::nullopt;
    for (const auto &field : readAll(*primitive->lengthDelimited)) {
        if (field.wireType != 0)
            continue;
        if (field.number != ManifestReader::Fields::primitiveIntDecimal &&
            field.number != ManifestReader::Fields::primitiveIntHexadecimal)
            continue;
        // A negative 32-bit value arrives sign-extended to 64 bits, above the signed range.
        if (*field.varint > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(*field.varint);
    }
    return std::nullopt;
}

} // namespace

namespace ManifestReader {

QHash<QString, QString> rootAttributes(const QByteArray &manifest) {
    const FieldList nodeFields = readAll(manifest);
    const auto *root = firstLengthDelimited(nodeFields, Fields::nodeElement);
    if (!root)
        throw AABInspectorError::malformedManifest();

    QHash<QString, QString> attributes;
    for (const auto &field : readAll(*root->lengthDelimited)) {
        if (field.number != Fields::elementAttribute || field.wireType != 2)
            continue;
        const FieldList attribute = readAll(*field.lengthDelimited);
        const std::optional<QString> name = string(attribute, Fields::attributeName);
        if (!name || name->isEmpty())
            continue;
        const std::optional<QString> value = string(attribute, Fields::attributeValue);
        if (value && !value->isEmpty()) {
            attributes.insert(*name, *value);
            continue;
        }
        const auto *item = firstLengthDelimited(attribute, Fields::attributeCompiledItem);
        if (!item)
            continue;
        if (const auto number = primitiveInt(*item->lengthDelimited))
            attributes.insert(*name, QString::number(*number));
    }
    return attributes;
}

std::optional<qint64> decimalInt64(const QString &text) {
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        position = 1;
    }
    if (position == text.size())
        return std::nullopt;

    // The magnitude is gathered unsigned so that the most negative value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text.at(position).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

} // namespace ManifestReader
