#include "durablefile.h"
#include "commandline.h"
#include "commands.h"
#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QProcess>
#include <QSaveFile>
#include <cerrno>
#include <QStandardPaths>
#include <QTextStream>
#include <optional>

// `desktop install` puts the bundle's desktop entry, icon, AppStream metainfo and the MIME type
// of App Bundles into the user's data folder ($XDG_DATA_HOME), the entry pointing at this very
// bundle; `desktop uninstall` takes them away. The self-update replaces the bundle at the same
// path, so an installed entry stays valid across updates.

namespace {

const QString appId = QStringLiteral("com.quendral.Vantrove");

// The files, at the same path under the bundle's share/ folder and under $XDG_DATA_HOME.
QStringList integrationFiles() {
    return {
        QStringLiteral("applications/%1.desktop").arg(appId),
        QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(appId),
        QStringLiteral("metainfo/%1.metainfo.xml").arg(appId),
        QStringLiteral("mime/packages/%1.xml").arg(appId),
    };
}
const int desktopEntryIndex = 0;

class Failure {
public:
    explicit Failure(QString text)
        : m_text(std::move(text)) {}
    [[nodiscard]] const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Each message is flushed at once, so that it keeps its place among the cache tools' own.
void printOut(const QString &text) {
    QTextStream(stdout) << text;
}
void printErr(const QString &text) {
    QTextStream(stderr) << text;
}

// The <Name>.app folder this program runs from (bin/ of the bundle, symbolic links resolved), or
// nothing when it runs from a build tree or a system-wide install.
std::optional<QString> runningBundle() {
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    const QFileInfo bundle(QFileInfo(bin.absolutePath()).path());
    if (!bundle.fileName().endsWith(QLatin1String(".app")) || !bundle.isDir())
        return std::nullopt;
    return bundle.absoluteFilePath();
}

// A value of type string in a desktop file: backslash and the control characters it can stand
// for are escaped; other control characters cannot be written at all.
std::optional<QString> desktopString(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            return std::nullopt; // a replacement character: a file name that is not UTF-8
        else
            escaped += c;
    }
    return escaped;
}

// One argument of an Exec key: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes. The string escaping of the whole value comes after, as the
// desktop entry format requires.
std::optional<QString> execArgument(const QString &argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    QString quoted;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            needsQuotes = true;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (needsQuotes)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    return desktopString(quoted);
}

QByteArray readBundleFile(const QString &bundle, const QString &relative) {
    QFile file(bundle + QStringLiteral("/share/") + relative);
    // These files are a few kilobytes; the bound keeps a damaged bundle from being read whole.
    constexpr qint64 limit = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        throw Failure(QCoreApplication::translate(
                          "DesktopCommand", "Le bundle « %1 » est incomplet (share/%2 illisible) : "
                                            "réinstalle Vantrove à partir de son archive.")
                          .arg(bundle, relative));
    return file.read(limit);
}

// The shipped desktop entry with Exec and TryExec pointing at this bundle's program.
QByteArray desktopEntryFor(const QByteArray &shipped, const QString &bundle) {
    const QString program = bundle + QStringLiteral("/bin/vantrove");
    // The format writes a literal '%' as "%%", but GLib looks for the program under the
    // doubled name before expanding it, and GNOME then drops the entry: such a path is refused
    // rather than installed broken.
    if (program.contains(QLatin1Char('%')))
        throw Failure(QCoreApplication::translate(
            "DesktopCommand", "Le chemin du bundle contient « % », que les menus de GNOME "
                              "ne savent pas lancer : déplace Vantrove.app dans un dossier "
                              "sans ce caractère puis relance."));
    const std::optional<QString> exec = execArgument(program);
    const std::optional<QString> tryExec = desktopString(program);
    if (!exec || !tryExec)
        throw Failure(QCoreApplication::translate(
            "DesktopCommand", "Le chemin du bundle contient un caractère qu'une entrée de "
                              "bureau ne peut pas contenir (retour à la ligne, caractère "
                              "de contrôle ou nom hors UTF-8) : déplace Vantrove.app dans "
                              "un dossier au nom simple puis relance."));
    QByteArrayList written;
    for (const QByteArray &line : shipped.split('\n')) {
        if (line.startsWith("TryExec="))
            continue;
        if (line.startsWith("Exec=")) {
            written << "TryExec=" + tryExec->toUtf8();
            written << "Exec=" + exec->toUtf8() + " %F";
        } else {
            written << line;
        }
    }
    return written.join('\n');
}

// Runs a cache tool of the desktop on a folder, when it is installed. Its failure does not undo
// the files (they are right, only the desktop has not noticed them yet): it is reported with
// the command to run again.
void refreshCache(const QString &tool, const QString &folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !QFileInfo::exists(folder))
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    if (!finished)
        process.kill();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        printErr(QCoreApplication::translate(
                     "DesktopCommand",
                     "Attention : %1 a échoué ; relance « %1 %2 » pour que le bureau "
                     "voie le changement.\n")
                     .arg(tool, folder));
}

void refreshCaches(const QString &dataHome) {
    refreshCache(QStringLiteral("update-mime-database"), dataHome + QStringLiteral("/mime"));
    refreshCache(QStringLiteral("update-desktop-database"),
                 dataHome + QStringLiteral("/applications"));
}

QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// What a target held before this command, to put back if a later file cannot be written.
struct Previous {
    QString path;
    std::optional<QByteArray> content;
};

void restore(const QList<Previous> &previous) {
    for (const Previous &item : previous) {
        if (!item.content) {
            QFile::remove(item.path);
            continue;
        }
        QSaveFile file(item.path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(*item.content);
            file.commit();
        }
    }
}

void writeAll(const QString &home, const QList<QPair<QString, QByteArray>> &files) {
    QList<Previous> previous;
    for (const auto &[relative, content] : files) {
        const QString path = home + QLatin1Char('/') + relative;
        Previous before{path, std::nullopt};
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            before.content = old.readAll();
        QSaveFile file(path);
        errno = 0;
        const bool written = QDir().mkpath(QFileInfo(path).path()) &&
                             file.open(QIODevice::WriteOnly) &&
                             file.write(content) == content.size() && file.commit();
        if (!written) {
            // The system's reason in French (a full disk, a read-only folder); Qt's own text
            // for a failed commit is often "Unknown error".
            const int code = errno;
            const QString reason =
                code != 0 ? DurableFile::describeWriteError(code) : file.errorString();
            restore(previous);
            throw Failure(QCoreApplication::translate(
                              "DesktopCommand", "Impossible d'écrire « %1 » (%2) : rien n'a été "
                                                "installé. Vérifie les droits du dossier %3.")
                              .arg(path, reason, home));
        }
        previous << before;
    }
}

int install() {
    const std::optional<QString> bundle = runningBundle();
    // The package installed the entry, icon, metainfo and MIME type system-wide, and its
    // package manager keeps them with the program: a copy in the user's folder would outlive it.
    if (!bundle && Updater::installKindOf(QCoreApplication::applicationDirPath()) ==
                       Updater::InstallKind::packageManager) {
        printOut(QCoreApplication::translate(
            "DesktopCommand", "Rien à faire : le paquet de Vantrove a déjà installé l'entrée "
                              "du menu des applications, l'icône et le type de fichier .aab "
                              "pour tout le système.\n"));
        return 0;
    }
    if (!bundle)
        throw Failure(QCoreApplication::translate(
                          "DesktopCommand",
                          "vantrove-cli desktop install s'utilise depuis un Vantrove.app "
                          "installé (par exemple ~/Applications/Vantrove.app/bin/vantrove-cli "
                          "desktop install) ; ce programme tourne depuis « %1 », qui n'est pas "
                          "le dossier bin d'un bundle .app.")
                          .arg(QCoreApplication::applicationDirPath()));
    const QFileInfo program(*bundle + QStringLiteral("/bin/vantrove"));
    if (!program.isFile() || !program.isExecutable())
        throw Failure(
            QCoreApplication::translate("DesktopCommand",
                                        "Le bundle « %1 » est incomplet (bin/vantrove manquant) : "
                                        "réinstalle Vantrove à partir de son archive.")
                .arg(*bundle));

    QList<QPair<QString, QByteArray>> files;
    const QStringList relatives = integrationFiles();
    for (int i = 0; i < relatives.size(); ++i) {
        QByteArray content = readBundleFile(*bundle, relatives[i]);
        if (i == desktopEntryIndex)
            content = desktopEntryFor(content, *bundle);
        files.append({relatives[i], content});
    }

    const QString home = dataHome();
    writeAll(home, files);
    refreshCaches(home);
    for (const auto &file : files)
        printOut(QCoreApplication::translate("DesktopCommand", "Installé : %1/%2\n")
                     .arg(home, file.first));
    printOut(QCoreApplication::translate(
                 "DesktopCommand", "Vantrove figure dans le menu des applications et ouvre les "
                                   "fichiers .aab (%1/bin/vantrove).\n")
                 .arg(*bundle));
    return 0;
}

int uninstall() {
    const QString home = dataHome();
    QList<Previous> removed;
    for (const QString &relative : integrationFiles()) {
        const QString path = home + QLatin1Char('/') + relative;
        QFile file(path);
        if (!file.exists())
            continue;
        Previous before{path, std::nullopt};
        if (file.open(QIODevice::ReadOnly))
            before.content = file.readAll();
        file.close();
        if (!before.content || !file.remove()) {
            const QString reason = file.errorString();
            restore(removed);
            throw Failure(
                QCoreApplication::translate("DesktopCommand",
                                            "Impossible de supprimer « %1 » (%2) : rien n'a été "
                                            "désinstallé. Vérifie les droits du dossier puis "
                                            "relance.")
                    .arg(path, reason));
        }
        removed << before;
    }
    if (removed.isEmpty()) {
        printOut(QCoreApplication::translate("DesktopCommand", "Rien à désinstaller dans %1.\n")
                     .arg(home));
        return 0;
    }
    refreshCaches(home);
    for (const Previous &item : removed)
        printOut(QCoreApplication::translate("DesktopCommand", "Supprimé : %1\n").arg(item.path));
    return 0;
}

} // namespace

int runDesktop(const QStringList &arguments) {
    CommandLine line("desktop");
    if (!line.read(arguments))
        return line.exitCode();
    if (line.positional().isEmpty())
        return line.usageError(QCoreApplication::translate(
            "DesktopCommand", "L'action manque : install ou uninstall."));
    if (line.positional().size() > 1)
        return line.extraArgument(1);
    const QString action = line.positional().first();
    try {
        if (action == QLatin1String("install"))
            return install();
        if (action == QLatin1String("uninstall"))
            return uninstall();
    } catch (const Failure &failure) {
        printErr(failure.text() + QLatin1Char('\n'));
        return 1;
    }
    return line.usageError(QCoreApplication::translate(
                               "DesktopCommand", "Action inconnue : « %1 » (install ou uninstall).")
                               .arg(action));
}
