#include "manifestelements.h"

#include "manifestreader.h"
#include "protoreader.h"
#include "utf8.h"

#include <limits>

namespace ManifestElements {

namespace {

constexpr qint64 lengthDelimited = 2;
constexpr qint64 varintType = 0;

// Field numbers of aapt2's resource schema read here, beyond those of ManifestReader::Fields.
namespace Fields {
constexpr qint64 elementName = 3;
constexpr qint64 elementChild = 5;
constexpr qint64 attributeResourceId = 5;
constexpr qint64 primitiveBoolean = 8;
} // namespace Fields

void readPrimitive(const QByteArray &item, Attribute &attribute) {
    const std::optional<QByteArray> primitive =
        ProtoReader::firstPayload(item, ManifestReader::Fields::itemPrimitive);
    if (!primitive)
        return;
    ProtoReader reader(*primitive);
    while (const auto field = reader.skim()) {
        if (field->wireType != varintType)
            continue;
        if (field->number == Fields::primitiveBoolean) {
            attribute.boolean = *field->varint != 0;
        } else if (field->number == ManifestReader::Fields::primitiveIntDecimal ||
                   field->number == ManifestReader::Fields::primitiveIntHexadecimal) {
            // A negative 32-bit value arrives sign-extended to 64 bits: no SDK level is negative.
            if (*field->varint <= quint64(std::numeric_limits<qint64>::max()))
                attribute.integer = qint64(*field->varint);
        }
    }
}

Attribute readAttribute(const QByteArray &message) {
    namespace Common = ManifestReader::Fields;
    Attribute attribute;
    bool named = false;
    bool valued = false;
    bool compiled = false;
    ProtoReader reader(message);
    while (const auto field = reader.skim()) {
        if (field->number == Fields::attributeResourceId && field->wireType == varintType) {
            attribute.resourceId = *field->varint;
            continue;
        }
        if (field->wireType != lengthDelimited)
            continue;
        if (field->number == Common::attributeName && !named) {
            named = true;
            attribute.name = strictUtf8(reader.payload(*field)).value_or(QString());
        } else if (field->number == Common::attributeValue && !valued) {
            valued = true;
            attribute.text = strictUtf8(reader.payload(*field));
        } else if (field->number == Common::attributeCompiledItem && !compiled) {
            compiled = true;
            readPrimitive(reader.payload(*field), attribute);
        }
    }
    return attribute;
}

} // namespace

bool Attribute::is(const char *wanted, quint64 id) const {
    return (id != 0 && resourceId == id) || name == QLatin1String(wanted);
}

std::optional<qint64> Attribute::number() const {
    if (text && !text->isEmpty())
        return ManifestReader::decimalInt64(*text);
    return integer;
}

std::optional<bool> Attribute::truth() const {
    if (text && !text->isEmpty()) {
        if (*text == QLatin1String("true"))
            return true;
        if (*text == QLatin1String("false"))
            return false;
    }
    if (boolean)
        return *boolean;
    if (integer)
        return *integer != 0;
    return std::nullopt;
}

std::optional<QString> Attribute::nonEmptyText() const {
    if (text && !text->isEmpty())
        return *text;
    return std::nullopt;
}

const Attribute *Element::attribute(const char *wanted, quint64 id) const {
    for (const Attribute &candidate : attributes) {
        if (candidate.is(wanted, id))
            return &candidate;
    }
    return nullptr;
}

std::optional<QByteArray> root(const QByteArray &manifest) {
    return ProtoReader::firstPayload(manifest, ManifestReader::Fields::nodeElement);
}

QList<QByteArray> childNodes(const QByteArray &parent) {
    QList<QByteArray> nodes;
    ProtoReader reader(parent);
    while (const auto field = reader.skim()) {
        if (field->number == Fields::elementChild && field->wireType == lengthDelimited)
            nodes.append(reader.payload(*field));
    }
    return nodes;
}

std::optional<Element> childAt(const QByteArray &node) {
    const std::optional<QByteArray> payload =
        ProtoReader::firstPayload(node, ManifestReader::Fields::nodeElement);
    if (!payload)
        return std::nullopt;
    Element element;
    element.payload = *payload;
    ProtoReader inner(*payload);
    while (const auto part = inner.skim()) {
        if (part->wireType != lengthDelimited)
            continue;
        if (part->number == Fields::elementName && element.name.isEmpty())
            element.name = strictUtf8(inner.payload(*part)).value_or(QString());
        else if (part->number == ManifestReader::Fields::elementAttribute)
            element.attributes.append(readAttribute(inner.payload(*part)));
    }
    return element;
}

} // namespace ManifestElements
