#include "aabbuilder.h"

#include "testsigner.h"

#include <tuple>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtDebug>

namespace AabBuilder {

namespace {

// Field numbers of aapt2's resource schema (Resources.proto).
enum : quint64 {
    nodeElement = 1,
    nodeText = 2,
    nodeSource = 3,
    sourceLine = 1,
    elementNamespaceDeclaration = 1,
    elementName = 3,
    elementAttribute = 4,
    elementChild = 5,
    namespacePrefix = 1,
    namespaceUri = 2,
    attributeNamespace = 1,
    attributeName = 2,
    attributeValue = 3,
    attributeResourceId = 5,
    attributeCompiledItem = 6,
    itemPrimitive = 7,
    primitiveIntDecimal = 6,
    primitiveIntHex = 7,
};

constexpr int varintWire = 0;
constexpr int lengthDelimitedWire = 2;

} // namespace

QByteArray varint(quint64 value) {
    QByteArray bytes;
    do {
        uchar group = value & 0x7F;
        value >>= 7;
        if (value)
            group |= 0x80;
        bytes.append(char(group));
    } while (value);
    return bytes;
}

QByteArray tag(quint64 number, int wireType) {
    return varint((number << 3) | quint64(wireType));
}

QByteArray varintField(quint64 number, quint64 value) {
    return tag(number, varintWire) + varint(value);
}

QByteArray lengthDelimitedField(quint64 number, const QByteArray &payload) {
    return tag(number, lengthDelimitedWire) + varint(quint64(payload.size())) + payload;
}

Attribute Attribute::withText(const QString &name, const QString &text) {
    Attribute attribute;
    attribute.name = name.toUtf8();
    attribute.text = text.toUtf8();
    return attribute;
}

Attribute Attribute::withDecimal(const QString &name, quint64 value) {
    Attribute attribute;
    attribute.name = name.toUtf8();
    attribute.compiledDecimal = value;
    return attribute;
}

Attribute Attribute::withHex(const QString &name, quint64 value) {
    Attribute attribute;
    attribute.name = name.toUtf8();
    attribute.compiledHex = value;
    return attribute;
}

Attribute Attribute::inAndroidNamespace() const {
    Attribute copy = *this;
    copy.namespaceUri = androidNamespace;
    return copy;
}

QByteArray attribute(const Attribute &attribute) {
    QByteArray bytes;
    if (!attribute.namespaceUri.isEmpty())
        bytes += lengthDelimitedField(attributeNamespace, attribute.namespaceUri);
    bytes += lengthDelimitedField(attributeName, attribute.name);
    if (attribute.text)
        bytes += lengthDelimitedField(attributeValue, *attribute.text);
    if (attribute.resourceId)
        bytes += varintField(attributeResourceId, *attribute.resourceId);
    if (attribute.compiledDecimal || attribute.compiledHex || attribute.compiledBoolean) {
        QByteArray primitive;
        if (attribute.compiledDecimal)
            primitive += varintField(primitiveIntDecimal, *attribute.compiledDecimal);
        if (attribute.compiledHex)
            primitive += varintField(primitiveIntHex, *attribute.compiledHex);
        if (attribute.compiledBoolean)
            primitive += varintField(8, *attribute.compiledBoolean ? 1 : 0); // boolean_value
        bytes += lengthDelimitedField(attributeCompiledItem,
                                      lengthDelimitedField(itemPrimitive, primitive));
    }
    return bytes;
}

QByteArray element(const QString &name, const QList<Attribute> &attributes,
                   const QList<QByteArray> &children, bool declareAndroidNamespace) {
    QByteArray bytes;
    if (declareAndroidNamespace) {
        bytes += lengthDelimitedField(elementNamespaceDeclaration,
                                      lengthDelimitedField(namespacePrefix, "android") +
                                          lengthDelimitedField(namespaceUri, androidNamespace));
    }
    bytes += lengthDelimitedField(elementName, name.toUtf8());
    for (const auto &item : attributes)
        bytes += lengthDelimitedField(elementAttribute, attribute(item));
    for (const auto &child : children)
        bytes += lengthDelimitedField(elementChild, child);
    return bytes;
}

QByteArray elementNode(const QByteArray &element) {
    return lengthDelimitedField(nodeElement, element) +
           lengthDelimitedField(nodeSource, varintField(sourceLine, 2));
}

QByteArray textNode(const QString &text) {
    return lengthDelimitedField(nodeText, text.toUtf8());
}

QByteArray manifest(const QList<Attribute> &rootAttributes, const QList<QByteArray> &children) {
    return elementNode(element(QStringLiteral("manifest"), rootAttributes, children, true));
}

QByteArray manifestFor(const QString &package, std::optional<qint64> versionCode,
                       std::optional<QString> versionName) {
    QList<Attribute> attributes;
    if (versionCode) {
        Attribute code =
            Attribute::withText(QStringLiteral("versionCode"), QString::number(*versionCode))
                .inAndroidNamespace();
        code.compiledDecimal = quint64(*versionCode);
        code.resourceId = 0x0101021b;
        attributes.append(code);
    }
    if (versionName) {
        Attribute name =
            Attribute::withText(QStringLiteral("versionName"), *versionName).inAndroidNamespace();
        name.resourceId = 0x0101021c;
        attributes.append(name);
    }
    attributes.append(Attribute::withText(QStringLiteral("package"), package));
    QList<Attribute> sdk;
    for (const auto &[name, level, id] :
         {std::tuple{"minSdkVersion", minSdk, 0x0101020c}, {"targetSdkVersion", targetSdk, 0x01010270}}) {
        Attribute attribute =
            Attribute::withText(QString::fromLatin1(name), QString::number(level)).inAndroidNamespace();
        attribute.compiledDecimal = quint64(level);
        attribute.resourceId = quint32(id);
        sdk.append(attribute);
    }
    const QByteArray usesSdk = elementNode(element(QStringLiteral("uses-sdk"), sdk));
    const QByteArray application =
        elementNode(element(QStringLiteral("application"),
                            {Attribute::withText(QStringLiteral("label"), QStringLiteral("App"))
                                 .inAndroidNamespace()}));
    return manifest(attributes, {usesSdk, application});
}

QByteArray componentNode(const Component &component) {
    QList<Attribute> attributes;
    Attribute name = Attribute::withText(QStringLiteral("name"), component.name).inAndroidNamespace();
    name.resourceId = 0x01010003;
    attributes.append(name);
    if (component.exported) {
        Attribute exported =
            Attribute::withText(QStringLiteral("exported"),
                                *component.exported ? QStringLiteral("true") : QStringLiteral("false"))
                .inAndroidNamespace();
        exported.compiledBoolean = *component.exported;
        exported.resourceId = 0x01010010;
        attributes.append(exported);
    }
    attributes += component.extra;
    QList<QByteArray> children;
    if (component.intentFilter) {
        const auto named = [](const QString &element, const QString &value) {
            Attribute attribute = Attribute::withText(QStringLiteral("name"), value).inAndroidNamespace();
            attribute.resourceId = 0x01010003;
            return elementNode(AabBuilder::element(element, {attribute}));
        };
        children.append(elementNode(element(
            QStringLiteral("intent-filter"), {},
            {named(QStringLiteral("action"), QStringLiteral("android.intent.action.MAIN")),
             named(QStringLiteral("category"), QStringLiteral("android.intent.category.LAUNCHER"))})));
    }
    return elementNode(element(component.kind, attributes, children));
}

QByteArray manifestOf(const ManifestShape &shape) {
    Attribute code = Attribute::withText(QStringLiteral("versionCode"), QString::number(shape.versionCode))
                         .inAndroidNamespace();
    code.compiledDecimal = quint64(shape.versionCode);
    code.resourceId = 0x0101021b;
    QList<QByteArray> children;
    QList<Attribute> sdk;
    Attribute minimum = Attribute::withText(QStringLiteral("minSdkVersion"), QString::number(minSdk))
                            .inAndroidNamespace();
    minimum.compiledDecimal = quint64(minSdk);
    minimum.resourceId = 0x0101020c;
    sdk.append(minimum);
    if (shape.targetSdk) {
        Attribute target =
            Attribute::withText(QStringLiteral("targetSdkVersion"), QString::number(*shape.targetSdk))
                .inAndroidNamespace();
        target.compiledDecimal = quint64(*shape.targetSdk);
        target.resourceId = 0x01010270;
        sdk.append(target);
    }
    children.append(elementNode(element(QStringLiteral("uses-sdk"), sdk)));
    for (const QString &permission : shape.permissions) {
        Attribute name = Attribute::withText(QStringLiteral("name"), permission).inAndroidNamespace();
        name.resourceId = 0x01010003;
        children.append(elementNode(element(QStringLiteral("uses-permission"), {name})));
    }
    for (const QString &feature : shape.features) {
        Attribute name = Attribute::withText(QStringLiteral("name"), feature).inAndroidNamespace();
        name.resourceId = 0x01010003;
        children.append(elementNode(element(QStringLiteral("uses-feature"), {name})));
    }
    QList<QByteArray> components;
    for (const Component &component : shape.components)
        components.append(componentNode(component));
    children.append(elementNode(element(
        QStringLiteral("application"),
        {Attribute::withText(QStringLiteral("label"), QStringLiteral("App")).inAndroidNamespace()},
        components)));
    return manifest({Attribute::withText(QStringLiteral("package"), shape.package), code}, children);
}

QByteArray elfLibrary(int bits, quint16 machine, const QList<quint64> &loadAligns) {
    const bool wide = bits == 64;
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 56 : 32;
    const int entries = int(loadAligns.size()) + 1;
    QByteArray bytes(headerSize + entries * entrySize + 256, '\0');
    const auto put = [&bytes](int at, quint64 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bytes[0] = '\x7f';
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    bytes[4] = char(wide ? 2 : 1); // EI_CLASS
    bytes[5] = 1;                  // little-endian
    bytes[6] = 1;                  // EV_CURRENT
    put(16, 3, 2);                 // ET_DYN
    put(18, machine, 2);
    put(20, 1, 4); // e_version
    if (wide) {
        put(32, quint64(headerSize), 8); // e_phoff
        put(52, quint64(headerSize), 2); // e_ehsize
        put(54, quint64(entrySize), 2);
        put(56, quint64(entries), 2);
        put(58, 64, 2); // e_shentsize
    } else {
        put(28, quint64(headerSize), 4);
        put(40, quint64(headerSize), 2);
        put(42, quint64(entrySize), 2);
        put(44, quint64(entries), 2);
        put(46, 40, 2);
    }
    quint64 address = 0;
    for (int i = 0; i < entries; ++i) {
        const int at = headerSize + i * entrySize;
        const bool load = i < loadAligns.size();
        const quint64 align = load ? loadAligns.at(i) : 8;
        const quint64 type = load ? 1 : 2; // PT_LOAD, PT_DYNAMIC
        const quint64 size = 0x100;
        if (wide) {
            put(at, type, 4);
            put(at + 4, load && i == 0 ? 5 : 6, 4); // p_flags
            put(at + 8, 0, 8);                      // p_offset
            put(at + 16, address, 8);
            put(at + 24, address, 8);
            put(at + 32, size, 8);
            put(at + 40, size, 8);
            put(at + 48, align, 8);
        } else {
            put(at, type, 4);
            put(at + 4, 0, 4);
            put(at + 8, address, 4);
            put(at + 12, address, 4);
            put(at + 16, size, 4);
            put(at + 20, size, 4);
            put(at + 24, load && i == 0 ? 5 : 6, 4);
            put(at + 28, align, 4);
        }
        if (load)
            address += std::max<quint64>(align, 0x1000) * 0x10;
    }
    return bytes;
}

bool writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &members) {
    QTemporaryDir work;
    if (!work.isValid()) {
        qWarning() << "cannot make a temporary folder:" << work.errorString();
        return false;
    }
    const QDir root(work.path() + QStringLiteral("/content"));
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-X"),
                          work.filePath(QStringLiteral("out.zip"))};
    for (const auto &[name, content] : members) {
        const QString file = root.filePath(name);
        if (!QDir().mkpath(QFileInfo(file).path())) {
            qWarning() << "cannot make the folder of" << name;
            return false;
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
            qWarning() << "cannot write" << name << out.errorString();
            return false;
        }
        arguments << name;
    }

    QProcess zip;
    zip.setWorkingDirectory(root.path());
    zip.setProcessChannelMode(QProcess::MergedChannels);
    zip.start(QStringLiteral("/usr/bin/zip"), arguments);
    if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit ||
        zip.exitCode() != 0) {
        qWarning() << "zip failed:" << zip.errorString() << zip.readAll();
        return false;
    }

    // zip adds ".zip" to names without an extension and updates existing archives: build
    // aside, then put the result in place.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(work.filePath(QStringLiteral("out.zip")), path)) {
        qWarning() << "cannot write" << path;
        return false;
    }
    return true;
}

QString writeBundle(const QString &path, const QString &package, std::optional<qint64> versionCode,
                    std::optional<QString> versionName) {
    return writeSignedBundleWith(path, manifestFor(package, versionCode, versionName), {},
                                 TestSigner::Key::release);
}

QString writeSignedBundleWith(const QString &path, const QByteArray &manifest,
                              const QList<std::pair<QString, QByteArray>> &otherMembers,
                              TestSigner::Key key) {
    QList<std::pair<QString, QByteArray>> members{
        {QStringLiteral("BundleConfig.pb"), varintField(1, 1)},
        {QString::fromLatin1(manifestMember), manifest}};
    members += otherMembers;
    const QList<std::pair<QString, QByteArray>> signature =
        TestSigner::signatureMembers(members, key);
    if (signature.isEmpty())
        return {};
    members = signature + members;
    if (!writeZip(path, members))
        return {};
    return QFileInfo(path).absoluteFilePath();
}

QString writeBundleWith(const QString &path, const std::optional<QByteArray> &manifest,
                        const QList<std::pair<QString, QByteArray>> &otherMembers) {
    QList<std::pair<QString, QByteArray>> members;
    // Real bundles carry this small file too; it also keeps a bundle without a manifest non-empty.
    members.append({QStringLiteral("BundleConfig.pb"), varintField(1, 1)});
    if (manifest)
        members.append({QString::fromLatin1(manifestMember), *manifest});
    members += otherMembers;
    if (!writeZip(path, members))
        return {};
    return QFileInfo(path).absoluteFilePath();
}

namespace {

bool runZip(const QString &folder, const QStringList &arguments) {
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.setProcessChannelMode(QProcess::MergedChannels);
    zip.start(QStringLiteral("/usr/bin/zip"), arguments);
    if (!zip.waitForFinished(-1) || zip.exitStatus() != QProcess::NormalExit ||
        zip.exitCode() != 0) {
        qWarning() << "zip failed:" << zip.errorString() << zip.readAll();
        return false;
    }
    return true;
}

} // namespace

bool replaceMember(const QString &archive, const QString &member, const QByteArray &content) {
    QTemporaryDir work;
    const QString file = work.filePath(member);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!work.isValid() || !out.open(QIODevice::WriteOnly) || out.write(content) != content.size()) {
        qWarning() << "cannot write" << member;
        return false;
    }
    out.close();
    return runZip(work.path(), {QStringLiteral("-q"), QStringLiteral("-X"),
                                QFileInfo(archive).absoluteFilePath(), member});
}

bool deleteMembers(const QString &archive, const QStringList &members) {
    return runZip(QFileInfo(archive).absolutePath(),
                  QStringList{QStringLiteral("-q"), QStringLiteral("-d"),
                              QFileInfo(archive).absoluteFilePath()} +
                      members);
}

QByteArray memberOf(const QString &archive, const QString &member) {
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

} // namespace AabBuilder
