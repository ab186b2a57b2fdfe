#include "notesfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace NotesFiles {

Read readText(const QString &path) {
    const auto fails = [](const QString &problem) { return Read{QString(), problem}; };
    const QFileInfo info(path);
    if (!info.exists())
        return fails(
            QCoreApplication::translate("NotesFiles", "le fichier de notes %1 n'existe pas.")
                .arg(path));
    if (!info.isFile())
        return fails(QCoreApplication::translate("NotesFiles", "%1 n'est pas un fichier de notes.")
                         .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fails(QCoreApplication::translate(
                         "NotesFiles", "le fichier de notes %1 ne peut pas être lu : vérifie ses "
                                       "droits.")
                         .arg(path));
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize)
        return fails(QCoreApplication::translate(
                         "NotesFiles",
                         "le fichier de notes %1 dépasse %2 Kio : ce ne sont pas des notes "
                         "de version.")
                         .arg(path)
                         .arg(maxFileSize / 1024));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fails(QCoreApplication::translate(
                         "NotesFiles",
                         "le fichier de notes %1 n'est pas en UTF-8 : enregistre-le en "
                         "UTF-8.")
                         .arg(path));
    // A byte order mark some editors write is no part of the notes.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return Read{text, std::nullopt};
}

namespace {

std::optional<QString> addRead(ReleaseRules::NotesByLanguage &notes, const QString &language,
                               const QString &path) {
    const Read read = readText(path);
    if (read.problem)
        return read.problem;
    const QString &text = read.text;
    if (const auto problem = ReleaseRules::addNotes(notes, language, text))
        return QCoreApplication::translate("NotesFiles", "%1 : %2").arg(path, *problem);
    return std::nullopt;
}

} // namespace

std::optional<QString> addFile(ReleaseRules::NotesByLanguage &notes, const QString &argument) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals == argument.size() - 1)
        return QCoreApplication::translate("NotesFiles",
                                           "--notes-file attend LANGUE=FICHIER (par exemple "
                                           "en-US=notes-en.txt), pas « %1 ».")
            .arg(argument);
    const QString language = argument.left(equals);
    if (!ReleaseRules::isLanguageTag(language))
        return *ReleaseRules::languageNotesProblem(language, QString());
    return addRead(notes, language, argument.mid(equals + 1));
}

std::optional<QString> addFolder(ReleaseRules::NotesByLanguage &notes, const QString &folder,
                                 std::optional<qint64> versionCode, const QString &track) {
    const QDir root(folder);
    if (!QFileInfo(folder).isDir())
        return QCoreApplication::translate("NotesFiles", "--notes-dir : %1 n'est pas un dossier.")
            .arg(folder);
    if (!root.isReadable())
        return QCoreApplication::translate("NotesFiles",
                                           "--notes-dir : le dossier %1 ne peut pas être lu.")
            .arg(folder);
    const QStringList languages = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &language : languages) {
        const QDir here(root.filePath(language));
        QStringList candidates;
        if (here.exists(QStringLiteral("changelogs"))) {
            // fastlane: the version's own file, else the one every version shares.
            if (versionCode)
                candidates << here.filePath(QStringLiteral("changelogs/%1.txt").arg(*versionCode));
            candidates << here.filePath(QStringLiteral("changelogs/default.txt"));
        } else {
            // The Gradle plugin: the track's own file, else the one every track shares.
            candidates << here.filePath(track + QStringLiteral(".txt"))
                       << here.filePath(QStringLiteral("default.txt"));
        }
        QString chosen;
        for (const QString &candidate : std::as_const(candidates)) {
            if (QFileInfo::exists(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.isEmpty())
            continue;
        if (!ReleaseRules::isLanguageTag(language))
            return QCoreApplication::translate("NotesFiles", "--notes-dir : %1")
                .arg(*ReleaseRules::languageNotesProblem(language, QString()));
        if (const auto problem = addRead(notes, language, chosen))
            return QCoreApplication::translate("NotesFiles", "--notes-dir : %1").arg(*problem);
    }
    return std::nullopt;
}

} // namespace NotesFiles
