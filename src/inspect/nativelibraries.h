#pragma once

#include "bundledetails.h"
#include "memberstream.h"

#include <QHash>
#include <QList>
#include <QString>

// The native libraries of a bundle, `<module>/lib/<abi>/<name>.so`, read during a pass over the
// members: the first bytes of each (ElfHeaders::bytesKept at most) are kept until the member
// ends, then its ELF headers are read. Nothing else is kept.
class NativeLibraryVisitor : public MemberVisitor {
public:
    // The libraries among these members, in their order, still without their headers.
    explicit NativeLibraryVisitor(const QList<ZipMember> &members);

    // The members that are libraries, for a pass over them alone.
    [[nodiscard]] QList<ZipMember> members() const { return m_members; }
    // Every library; those the pass did not reach keep no alignment and say so.
    [[nodiscard]] QList<NativeLibrary> libraries() const { return m_libraries; }

    void begin(const ZipMember &member) override;
    void bytes(QByteArrayView piece) override;
    void end(const ZipMember &member) override;

    // Whether `path` is a native library, and its ABI.
    [[nodiscard]] static bool isLibrary(const QString &path, QString *abi = nullptr);

private:
    QList<ZipMember> m_members;
    QList<NativeLibrary> m_libraries;
    QHash<QString, qsizetype> m_index;
    qsizetype m_current = -1;
    QByteArray m_head;
};
