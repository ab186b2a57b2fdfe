#include "regularfile.h"

#include "openregular.h"

#include <QCoreApplication>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// OpenRegular's texts (plain C++, which the Qt-free front uses as they are), for the translation
// of those the Qt programs show; a text built at run time comes back as it is.
[[maybe_unused]] constexpr const char *openRegularTexts[] = {
    QT_TRANSLATE_NOOP("OpenRegular", "dossier"),
    QT_TRANSLATE_NOOP("OpenRegular", "tube nommé"),
    QT_TRANSLATE_NOOP("OpenRegular", "périphérique"),
    QT_TRANSLATE_NOOP("OpenRegular", "socket"),
    QT_TRANSLATE_NOOP("OpenRegular", "type de fichier inconnu"),
    QT_TRANSLATE_NOOP("OpenRegular", "fichier introuvable"),
    QT_TRANSLATE_NOOP("OpenRegular", "lecture non autorisée"),
    QT_TRANSLATE_NOOP("OpenRegular", "trop de liens symboliques"),
    QT_TRANSLATE_NOOP("OpenRegular", "erreur de lecture du disque"),
    QT_TRANSLATE_NOOP("OpenRegular", "nom trop long"),
};

QString shown(const std::string &text) {
    return QCoreApplication::translate("OpenRegular", text.c_str());
}

} // namespace

QString RegularFile::describeError(int error) {
    return shown(OpenRegular::describeError(error));
}

RegularFile::RegularFile(const QByteArray &path) {
    const OpenRegular::Opened opened = OpenRegular::open(path.toStdString());
    m_fd = opened.descriptor;
    m_missing = opened.missing;
    m_notRegular = opened.notRegular;
    m_failure = shown(opened.failure);
}

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QByteArray> RegularFile::readAll(qint64 limit) {
    if (m_fd < 0)
        return std::nullopt;
    // Read straight into one buffer of the file's size (one byte more, to see it grow); it
    // grows, doubling, only when the file does while being read.
    struct stat status {};
    const qint64 expected = ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
    QByteArray bytes;
    bytes.resize(qMin<qint64>(qMax<qint64>(4096, expected + 1), limit + 1));
    qint64 offset = 0;
    for (;;) {
        if (offset == bytes.size())
            bytes.resize(qMin<qint64>(bytes.size() * 2, limit + 1));
        const ssize_t count =
            ::pread(m_fd, bytes.data() + offset, size_t(bytes.size() - offset), offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            m_failure = describeError(errno);
            return std::nullopt;
        }
        offset += count;
        if (offset > limit) {
            m_failure = QCoreApplication::translate("RegularFile", "fichier trop volumineux");
            return std::nullopt;
        }
        if (count == 0) {
            bytes.truncate(offset);
            return bytes;
        }
    }
}
