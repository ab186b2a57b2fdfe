#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

struct evp_md_st; // OpenSSL's EVP_MD

// A manifest of the JAR format: META-INF/MANIFEST.MF (each member's digests) and the signature
// files META-INF/*.SF (the digests of the manifest and of its sections). Sections are lines up to
// an empty line (CR LF, LF or CR); the first is the main section, each other starts with
// "Name: "; a line that starts with a space goes on with the line above. Each section keeps its
// exact bytes, which the signature file's digests are taken over.
class JarManifest {
public:
    struct Section {
        QString name; // empty for the main section
        QList<std::pair<QByteArray, QByteArray>> attributes; // in order, values unwrapped
        // The section's bytes in the manifest: with the empty line that ends it, and without it
        // (as some old signing tools digested a section).
        qsizetype offset = 0;
        qsizetype length = 0;
        qsizetype lengthWithBlankLine = 0;
    };

    explicit JarManifest(QByteArray bytes);

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    // Absent when the manifest has not even one whole section.
    [[nodiscard]] const std::optional<Section> &main() const { return m_main; }
    // The named sections (a name given twice keeps its first section).
    [[nodiscard]] const Section *section(const QString &name) const;
    [[nodiscard]] const QList<Section> &sections() const { return m_sections; }

    [[nodiscard]] QByteArrayView withBlankLine(const Section &section) const {
        return QByteArrayView(m_bytes).sliced(section.offset, section.lengthWithBlankLine);
    }
    [[nodiscard]] QByteArrayView withoutBlankLine(const Section &section) const {
        return QByteArrayView(m_bytes).sliced(section.offset, section.length);
    }

    // The value of the attribute (name compared without case), if any.
    [[nodiscard]] static std::optional<QByteArray> value(const Section &section,
                                                         QByteArrayView attribute);

private:
    QByteArray m_bytes;
    std::optional<Section> m_main;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_byName;
};

// The digest algorithms a JAR manifest may name ("SHA-256-Digest", "SHA1-Digest-Manifest"…).
namespace JarDigest {

// The algorithm of this name (SHA-256, SHA-1, SHA-384, SHA-512, with or without the dash,
// without case); null for any other (MD5 and the like are not taken).
[[nodiscard]] const evp_md_st *algorithm(QByteArrayView name);

// For an attribute name ending in `suffix` (compared without case) and naming a known algorithm:
// that algorithm; else null.
[[nodiscard]] const evp_md_st *withSuffix(QByteArrayView attribute, QByteArrayView suffix);

// The digest of `bytes`, raw.
[[nodiscard]] QByteArray of(const evp_md_st *algorithm, QByteArrayView bytes);

// A digest as the manifest writes it (base64, line breaks and stray bytes ignored).
[[nodiscard]] QByteArray decoded(const QByteArray &value);

} // namespace JarDigest
