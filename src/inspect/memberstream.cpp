#include "memberstream.h"

#include "aabinspector.h"
#include "memberextractor.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

AABInspectorError outputDiffers() {
    return AABInspectorError::unzipFailed(QCoreApplication::translate(
        "MemberStream", "contenu différent de la liste des fichiers de l'archive"));
}

// Cuts the tool's output into the members, by their listed sizes.
class Splitter {
public:
    Splitter(const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors)
        : m_members(members)
        , m_visitors(visitors) {}

    void take(const char *bytes, std::size_t count) {
        while (count > 0) {
            while (m_left == 0 && m_index < m_members.size())
                next();
            if (m_index >= m_members.size())
                throw outputDiffers();
            const qint64 piece = std::min<qint64>(qint64(count), m_left);
            const QByteArrayView view(bytes, piece);
            for (MemberVisitor *visitor : m_visitors)
                visitor->bytes(view);
            m_left -= piece;
            bytes += piece;
            count -= std::size_t(piece);
        }
    }

    // After the tool's end: the members left must all be empty.
    void finish() {
        while (m_index < m_members.size()) {
            if (m_left != 0)
                throw outputDiffers();
            next();
        }
    }

private:
    void next() {
        if (m_index >= 0) {
            for (MemberVisitor *visitor : m_visitors)
                visitor->end(m_members.at(m_index));
        }
        ++m_index;
        if (m_index < m_members.size()) {
            m_left = m_members.at(m_index).size;
            for (MemberVisitor *visitor : m_visitors)
                visitor->begin(m_members.at(m_index));
        }
    }

    const QList<ZipMember> &m_members;
    const QList<MemberVisitor *> &m_visitors;
    qsizetype m_index = -1;
    qint64 m_left = 0;
};

} // namespace

namespace MemberStream {

std::chrono::milliseconds timeFor(qint64 totalBytes) {
    return baseTime + std::chrono::milliseconds(totalBytes / (bytesPerSecondAtLeast / 1000));
}

namespace {

void pass(int descriptor, const QString &archive, const QString &shownName,
          const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors, bool named) {
    qint64 total = 0;
    for (const ZipMember &member : members) {
        total += member.size;
        if (member.size < 0 || total > maxTotalBytes)
            throw AABInspectorError::unzipFailed(
                QCoreApplication::translate("MemberStream", "contenu de plus de %1 Gio")
                    .arg(maxTotalBytes >> 30));
    }
    Splitter splitter(members, visitors);
    // Without member names the tool writes every member, in the order of its listing; with
    // names, those members in that same order.
    QStringList arguments{QStringLiteral("-p"), archive};
    if (named) {
        for (const ZipMember &member : members)
            arguments.append(member.name);
    }
    MemberExtractor::stream(
        QString::fromLatin1(MemberExtractor::unzipProgram), arguments, archive, timeFor(total),
        [&splitter](const char *bytes, std::size_t count) { splitter.take(bytes, count); },
        descriptor, shownName);
    splitter.finish();
}

} // namespace

void visitAll(int descriptor, const QString &archive, const QString &shownName,
              const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors) {
    pass(descriptor, archive, shownName, members, visitors, false);
}

void visitSome(int descriptor, const QString &archive, const QString &shownName,
               const QList<ZipMember> &members, const QList<MemberVisitor *> &visitors) {
    for (const ZipMember &member : members) {
        if (!isPlainName(member.name))
            throw AABInspectorError::unzipFailed(
                QCoreApplication::translate("MemberStream", "nom de fichier inattendu « %1 »")
                    .arg(member.name));
    }
    if (!members.isEmpty())
        pass(descriptor, archive, shownName, members, visitors, true);
}

bool isPlainName(const QString &name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._+][A-Za-z0-9._+/-]*$"));
    return plain.match(name).hasMatch();
}

} // namespace MemberStream
