#include "jarmanifest.h"

#include <openssl/evp.h>

namespace {

// Where the section that starts at `from` ends, as the JAR format reads it: at the first empty
// line, or at the last line break of the bytes. A last line without a line break is no part of
// any section.
struct Bounds {
    qsizetype endOfFirstLine = -1; // the first line's last byte
    qsizetype endOfSection = -1;   // the last byte before the empty line (its line break)
    qsizetype startOfNext = -1;
};

std::optional<Bounds> findSection(const QByteArray &bytes, qsizetype from) {
    Bounds bounds;
    qsizetype last = from - 1;
    bool blank = true;
    const qsizetype size = bytes.size();
    for (qsizetype i = from; i < size; ++i) {
        const char byte = bytes.at(i);
        if (byte != '\r' && byte != '\n') {
            blank = false;
            continue;
        }
        if (bounds.endOfFirstLine < 0)
            bounds.endOfFirstLine = i - 1;
        if (byte == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        if (blank || i == size - 1) {
            bounds.endOfSection = blank ? last : i;
            bounds.startOfNext = i + 1;
            return bounds;
        }
        last = i;
        blank = true;
    }
    return std::nullopt;
}

// The lines of a section, each continuation joined to the line above, line breaks removed.
QList<QByteArray> logicalLines(QByteArrayView section) {
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < section.size()) {
        qsizetype end = at;
        while (end < section.size() && section.at(end) != '\r' && section.at(end) != '\n')
            ++end;
        const QByteArrayView line = section.sliced(at, end - at);
        if (end < section.size() && section.at(end) == '\r' && end + 1 < section.size() &&
            section.at(end + 1) == '\n')
            ++end;
        at = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == ' ' && !lines.isEmpty())
            lines.last() += line.sliced(1).toByteArray();
        else
            lines.append(line.toByteArray());
    }
    return lines;
}

QList<std::pair<QByteArray, QByteArray>> attributesOf(QByteArrayView section) {
    QList<std::pair<QByteArray, QByteArray>> attributes;
    for (const QByteArray &line : logicalLines(section)) {
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0)
            attributes.append({line.left(colon), line.mid(colon + 2)});
    }
    return attributes;
}

bool startsWithName(QByteArrayView bytes) {
    return bytes.size() >= 6 && bytes.first(6).compare("Name: ", Qt::CaseInsensitive) == 0;
}

} // namespace

JarManifest::JarManifest(QByteArray bytes)
    : m_bytes(std::move(bytes)) {
    const std::optional<Bounds> first = findSection(m_bytes, 0);
    if (!first)
        return;
    Section main;
    main.length = first->endOfSection + 1;
    main.lengthWithBlankLine = first->startOfNext;
    main.attributes = attributesOf(withoutBlankLine(main));
    m_main = main;
    qsizetype start = first->startOfNext;
    while (const std::optional<Bounds> bounds = findSection(m_bytes, start)) {
        Section section;
        section.offset = start;
        section.length = bounds->endOfSection + 1 - start;
        section.lengthWithBlankLine = bounds->startOfNext - start;
        const QByteArrayView firstLine =
            QByteArrayView(m_bytes).sliced(start, bounds->endOfFirstLine + 1 - start);
        start = bounds->startOfNext;
        if (!startsWithName(firstLine))
            continue;
        section.attributes = attributesOf(withoutBlankLine(section));
        const std::optional<QByteArray> name = value(section, "Name");
        if (!name)
            continue;
        section.name = QString::fromUtf8(*name);
        if (m_byName.contains(section.name))
            continue;
        m_byName.insert(section.name, m_sections.size());
        m_sections.append(section);
    }
}

const JarManifest::Section *JarManifest::section(const QString &name) const {
    const auto found = m_byName.constFind(name);
    return found == m_byName.cend() ? nullptr : &m_sections.at(*found);
}

std::optional<QByteArray> JarManifest::value(const Section &section, QByteArrayView attribute) {
    for (const auto &[name, value] : section.attributes) {
        if (QByteArrayView(name).compare(attribute, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

namespace JarDigest {

const evp_md_st *algorithm(QByteArrayView name) {
    const QByteArray upper = name.toByteArray().toUpper().replace("-", "");
    if (upper == "SHA256")
        return EVP_sha256();
    if (upper == "SHA1" || upper == "SHA")
        return EVP_sha1();
    if (upper == "SHA384")
        return EVP_sha384();
    if (upper == "SHA512")
        return EVP_sha512();
    return nullptr;
}

const evp_md_st *withSuffix(QByteArrayView attribute, QByteArrayView suffix) {
    if (attribute.size() <= suffix.size() ||
        attribute.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) != 0)
        return nullptr;
    return algorithm(attribute.first(attribute.size() - suffix.size()));
}

QByteArray of(const evp_md_st *algorithm, QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), digest, &length, algorithm,
                   nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray decoded(const QByteArray &value) {
    return QByteArray::fromBase64(value);
}

} // namespace JarDigest
