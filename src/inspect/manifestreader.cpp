#include "manifestreader.h"

#include "utf8.h"

#include "aabinspector.h"
#include "protoreader.h"

#include <limits>

// Every message is walked with ProtoReader::skim() and nested messages are read through views
// of their parent's bytes: no field list is built and no payload is copied, so a manifest of
// nothing but filler fields costs no memory beyond its own bytes.

namespace {

constexpr qint64 lengthDelimited = 2;
constexpr qint64 varintType = 0;

// The payload of the first field with this number and wire type 2, as a view, or nothing.
std::optional<QByteArray> firstPayload(const QByteArray &message, qint64 number) {
    ProtoReader reader(message);
    while (const auto field = reader.skim()) {
        if (field->number == number && field->wireType == lengthDelimited)
            return reader.payload(*field);
    }
    return std::nullopt;
}

std::optional<qint64> primitiveInt(const QByteArray &item) {
    const std::optional<QByteArray> primitive =
        firstPayload(item, ManifestReader::Fields::itemPrimitive);
    if (!primitive)
        return std::nullopt;
    ProtoReader reader(*primitive);
    while (const auto field = reader.skim()) {
        if (field->wireType != varintType)
            continue;
        if (field->number != ManifestReader::Fields::primitiveIntDecimal &&
            field->number != ManifestReader::Fields::primitiveIntHexadecimal)
            continue;
        // A negative 32-bit value arrives sign-extended to 64 bits, above the signed range.
        if (*field->varint > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(*field->varint);
    }
    return std::nullopt;
}

// The first name, text value and compiled item of one attribute, found in a single pass.
struct AttributeParts {
    std::optional<QByteArray> name;
    std::optional<QByteArray> value;
    std::optional<QByteArray> item;
};

AttributeParts attributeParts(const QByteArray &attribute) {
    namespace Fields = ManifestReader::Fields;
    AttributeParts parts;
    ProtoReader reader(attribute);
    while (const auto field = reader.skim()) {
        if (field->wireType != lengthDelimited)
            continue;
        std::optional<QByteArray> *slot = nullptr;
        if (field->number == Fields::attributeName)
            slot = &parts.name;
        else if (field->number == Fields::attributeValue)
            slot = &parts.value;
        else if (field->number == Fields::attributeCompiledItem)
            slot = &parts.item;
        if (slot && !*slot)
            *slot = reader.payload(*field);
    }
    return parts;
}

} // namespace

namespace ManifestReader {

QHash<QString, QString> rootAttributes(const QByteArray &manifest, const QStringList &only) {
    const std::optional<QByteArray> root = firstPayload(manifest, Fields::nodeElement);
    if (!root)
        throw AABInspectorError::malformedManifest();

    QHash<QString, QString> attributes;
    ProtoReader reader(*root);
    while (const auto field = reader.skim()) {
        if (field->number != Fields::elementAttribute || field->wireType != lengthDelimited)
            continue;
        const AttributeParts parts = attributeParts(reader.payload(*field));
        if (!parts.name)
            continue;
        const std::optional<QString> name = strictUtf8(*parts.name);
        if (!name || name->isEmpty() || (!only.isEmpty() && !only.contains(*name)))
            continue;
        const std::optional<QString> value = parts.value ? strictUtf8(*parts.value) : std::nullopt;
        if (value && !value->isEmpty()) {
            attributes.insert(*name, *value);
            continue;
        }
        if (!parts.item)
            continue;
        if (const auto number = primitiveInt(*parts.item))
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
