#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <chrono>

// One member of a zip archive as its listing gives it: its name and uncompressed size.
struct ZipMember {
    QString name;
    qint64 size = 0;
    qint64 compressed = 0; // its size in the archive, when the listing gives it
};

// Sees every member's content in one pass over the archive, in the archive's order: begin(),
// then the member's bytes from its first one, a piece at a time, then end(). This is the place
// to look at a member's first bytes or to hash all of them; nothing is kept unless a visitor
// keeps it. A visitor may throw to stop the pass.
class MemberVisitor {
public:
    virtual ~MemberVisitor() = default;
    virtual void begin(const ZipMember &member) = 0;
    virtual void bytes(QByteArrayView piece) = 0;
    virtual void end(const ZipMember &member) = 0;
};

// The pass: one `unzip -p` of the whole archive, its output split by the listed sizes.
namespace MemberStream {

// The pass's bounds: the sizes the listing claims, before anything is read (a zip bomb stops
// here), and its time, which grows with the bytes to read.
inline constexpr qint64 maxTotalBytes = qint64(64) << 30;
inline constexpr std::chrono::milliseconds baseTime{60000};
inline constexpr qint64 bytesPerSecondAtLeast = qint64(16) << 20;

// The time the pass may take for `totalBytes`.
[[nodiscard]] std::chrono::milliseconds timeFor(qint64 totalBytes);

// Runs the pass over the archive `archive` (/dev/fd/<descriptor>, shown as `shownName` in the
// tool's messages), whose listing is `members`, calling each visitor for each member. Blocking.
// Throws AABInspectorError: unzipFailed when the tool fails, when the sizes pass the bound, when
// the output is not what the listing says; or what a visitor threw.
void visitAll(int descriptor, const QString &archive, const QString &shownName,
              const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors);

// The same pass over some members only (`members`, in the archive's order), named on the tool's
// command line; each name must be plain (isPlainName()), else the tool could take it as a
// pattern. Throws what visitAll() throws.
void visitSome(int descriptor, const QString &archive, const QString &shownName,
               const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors);

// A member name the tool matches as itself: letters, digits and . _ - + / only.
[[nodiscard]] bool isPlainName(const QString &name);

} // namespace MemberStream
