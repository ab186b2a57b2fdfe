#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The elements of a compiled manifest (aapt2's XmlNode messages) one level at a time: an
// element's name, its attributes with their values, and its own children to walk in turn.
namespace ManifestElements {

// The framework's attribute ids, which identify an attribute whose name was stripped.
namespace ResourceIds {
inline constexpr quint64 name = 0x01010003;
inline constexpr quint64 permission = 0x01010006;
inline constexpr quint64 debuggable = 0x0101000f;
inline constexpr quint64 exported = 0x01010010;
inline constexpr quint64 minSdkVersion = 0x0101020c;
inline constexpr quint64 targetSdkVersion = 0x01010270;
inline constexpr quint64 required = 0x0101028e;
inline constexpr quint64 foregroundServiceType = 0x01010599;
} // namespace ResourceIds

struct Attribute {
    QString name;
    quint64 resourceId = 0;
    std::optional<QString> text;
    std::optional<qint64> integer;
    std::optional<bool> boolean;

    // By its id when it has one, else by its local name.
    [[nodiscard]] bool is(const char *wanted, quint64 id = 0) const;
    [[nodiscard]] std::optional<qint64> number() const;
    // true, false, or nothing when the value is neither ("@bool/…" left as text).
    [[nodiscard]] std::optional<bool> truth() const;
    [[nodiscard]] bool isTrue() const { return truth().value_or(false); }
    // The text, or nothing when it is absent or empty.
    [[nodiscard]] std::optional<QString> nonEmptyText() const;
};

struct Element {
    QString name; // local name, without namespace ("activity", "module" for dist:module)
    QList<Attribute> attributes;
    QByteArray payload; // the XmlElement message, to walk its children (shares the manifest)

    [[nodiscard]] const Attribute *attribute(const char *wanted, quint64 id = 0) const;
};

// The root element (XmlElement) of a manifest file, or nothing.
[[nodiscard]] std::optional<QByteArray> root(const QByteArray &manifest);

// Calls `visit(element)` for each element directly under the element `parent` (an XmlElement
// message), in the file's order; text nodes are stepped over.
template <typename Visit>
void forEachChild(const QByteArray &parent, Visit visit);

// One child, read: for forEachChild() (exposed for it only).
[[nodiscard]] std::optional<Element> childAt(const QByteArray &node);
[[nodiscard]] QList<QByteArray> childNodes(const QByteArray &parent);

template <typename Visit>
void forEachChild(const QByteArray &parent, Visit visit) {
    for (const QByteArray &node : childNodes(parent)) {
        if (const std::optional<Element> element = childAt(node))
            visit(*element);
    }
}

} // namespace ManifestElements
