#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The little an ELF file's first bytes say about how it loads: its class (32 or 64 bits), its
// machine and the alignment of its loadable segments. Only the file header and the program
// headers are read, never the sections.
namespace ElfHeaders {

// How many of a library's first bytes are kept to read its headers: the program headers follow
// the file header in every library a linker writes (offset 52 or 64).
inline constexpr qsizetype bytesKept = 64 * 1024;

struct Summary {
    int bits = 0;          // 32 or 64 (EI_CLASS)
    quint16 machine = 0;   // e_machine: 40 ARM, 183 AArch64, 3 x86, 62 x86-64
    qint64 loadAlign = 0;  // the smallest p_align of the PT_LOAD segments
    int loadSegments = 0;  // how many PT_LOAD segments there are (at least one)
};

struct Reading {
    std::optional<Summary> summary;
    QString problem; // French, what is wrong with the headers, when there is no summary
};

// Reads the headers from the file's first bytes (`head`, at most bytesKept of them). Never
// throws: a file that is not ELF, is cut short or whose headers lie outside `head` gives a
// problem instead.
[[nodiscard]] Reading read(QByteArrayView head);

} // namespace ElfHeaders
