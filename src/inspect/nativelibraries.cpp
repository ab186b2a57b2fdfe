#include "nativelibraries.h"

#include "elfheaders.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const QRegularExpression libraryPath(QStringLiteral("^[^/]+/lib/([^/]+)/[^/]+\\.so$"));

} // namespace

NativeLibraryVisitor::NativeLibraryVisitor(const QList<ZipMember> &members) {
    for (const ZipMember &member : members) {
        QString abi;
        if (!isLibrary(member.name, &abi))
            continue;
        NativeLibrary library;
        library.path = member.name;
        library.abi = abi;
        library.problem = QCoreApplication::translate("NativeLibraries", "en-têtes ELF non lus");
        m_index.insert(member.name, m_libraries.size());
        m_libraries.append(library);
        m_members.append(member);
    }
}

bool NativeLibraryVisitor::isLibrary(const QString &path, QString *abi) {
    const auto match = libraryPath.match(path);
    if (match.hasMatch() && abi)
        *abi = match.captured(1);
    return match.hasMatch();
}

void NativeLibraryVisitor::begin(const ZipMember &member) {
    m_current = m_index.value(member.name, -1);
    m_head.clear();
}

void NativeLibraryVisitor::bytes(QByteArrayView piece) {
    if (m_current < 0 || m_head.size() >= ElfHeaders::bytesKept)
        return;
    m_head.append(piece.first(std::min(piece.size(), ElfHeaders::bytesKept - m_head.size())));
}

void NativeLibraryVisitor::end(const ZipMember &) {
    if (m_current < 0)
        return;
    NativeLibrary &library = m_libraries[m_current];
    const ElfHeaders::Reading reading = ElfHeaders::read(m_head);
    if (reading.summary) {
        library.align = reading.summary->loadAlign;
        library.bits = reading.summary->bits;
        library.machine = reading.summary->machine;
        library.problem.clear();
    } else {
        library.problem = reading.problem;
    }
    m_current = -1;
    m_head.clear();
}
