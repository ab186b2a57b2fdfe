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
