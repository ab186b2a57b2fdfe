#include "elfheaders.h"

#include <QCoreApplication>
#include <limits>

namespace {

constexpr quint32 loadSegment = 1; // PT_LOAD
constexpr quint16 manyHeaders = 0xffff; // PN_XNUM: the count is kept elsewhere

class Bytes {
public:
    Bytes(QByteArrayView bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_bigEndian(bigEndian) {}

    [[nodiscard]] bool has(quint64 offset, quint64 count) const {
        return offset <= quint64(m_bytes.size()) && count <= quint64(m_bytes.size()) - offset;
    }
    // The unsigned number of `width` bytes at `offset` (the caller checked has()).
    [[nodiscard]] quint64 number(quint64 offset, int width) const {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const quint64 byte = quint8(m_bytes[qsizetype(offset) + (m_bigEndian ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    QByteArrayView m_bytes;
    bool m_bigEndian;
};

ElfHeaders::Reading failed(const QString &problem) {
    ElfHeaders::Reading reading;
    reading.problem = problem;
    return reading;
}

} // namespace

namespace ElfHeaders {

Reading read(QByteArrayView head) {
    constexpr int identSize = 16;
    if (head.size() < 4 || head[0] != '\x7f' || head[1] != 'E' || head[2] != 'L' || head[3] != 'F')
        return failed(QCoreApplication::translate("ElfHeaders", "pas un fichier ELF"));
    if (head.size() < identSize)
        return failed(QCoreApplication::translate("ElfHeaders", "en-tête ELF tronqué"));
    const int elfClass = quint8(head[4]);
    const int encoding = quint8(head[5]);
    if (elfClass != 1 && elfClass != 2)
        return failed(
            QCoreApplication::translate("ElfHeaders", "classe ELF %1 inconnue").arg(elfClass));
    if (encoding != 1 && encoding != 2)
        return failed(QCoreApplication::translate("ElfHeaders", "ordre des octets ELF %1 inconnu")
                          .arg(encoding));
    const bool wide = elfClass == 2;
    const Bytes bytes(head, encoding == 2);

    // e_machine, e_phoff, e_phentsize and e_phnum, where each class keeps them.
    const quint64 headerSize = wide ? 64 : 52;
    if (!bytes.has(0, headerSize))
        return failed(QCoreApplication::translate("ElfHeaders", "en-tête ELF tronqué"));
    Summary summary;
    summary.bits = wide ? 64 : 32;
    summary.machine = quint16(bytes.number(18, 2));
    const quint64 tableOffset = wide ? bytes.number(32, 8) : bytes.number(28, 4);
    const quint64 entrySize = bytes.number(wide ? 54 : 42, 2);
    const quint64 entries = bytes.number(wide ? 56 : 44, 2);
    const quint64 minimumEntry = wide ? 56 : 32;
    if (entries == 0)
        return failed(QCoreApplication::translate("ElfHeaders", "aucun en-tête de programme"));
    if (entries == manyHeaders)
        return failed(QCoreApplication::translate("ElfHeaders", "trop d'en-têtes de programme"));
    if (entrySize < minimumEntry)
        return failed(QCoreApplication::translate(
                          "ElfHeaders", "en-têtes de programme de %1 octets au lieu de %2")
                          .arg(entrySize)
                          .arg(minimumEntry));
    if (tableOffset > quint64(bytesKept) || !bytes.has(tableOffset, entries * entrySize))
        return failed(
            tableOffset + entries * entrySize > quint64(bytesKept)
                ? QCoreApplication::translate("ElfHeaders",
                                              "en-têtes de programme au-delà des %1 premiers Kio")
                      .arg(bytesKept / 1024)
                : QCoreApplication::translate("ElfHeaders", "en-têtes de programme tronqués"));

    qint64 smallest = std::numeric_limits<qint64>::max();
    for (quint64 i = 0; i < entries; ++i) {
        const quint64 at = tableOffset + i * entrySize;
        if (bytes.number(at, 4) != loadSegment)
            continue;
        const quint64 align = wide ? bytes.number(at + 48, 8) : bytes.number(at + 28, 4);
        ++summary.loadSegments;
        smallest = std::min<qint64>(smallest, align > quint64(std::numeric_limits<qint64>::max())
                                                  ? std::numeric_limits<qint64>::max()
                                                  : qint64(align));
    }
    if (summary.loadSegments == 0)
        return failed(QCoreApplication::translate("ElfHeaders", "aucun segment PT_LOAD"));
    summary.loadAlign = smallest;
    Reading reading;
    reading.summary = summary;
    return reading;
}

} // namespace ElfHeaders
