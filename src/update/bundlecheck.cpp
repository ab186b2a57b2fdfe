#include "bundlecheck.h"
#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace Updater {

QString findApp(const QString &dir) {
    const QString preferred = dir + QStringLiteral("/Vantrove.app");
    if (QFileInfo::exists(preferred) || QFileInfo(preferred).isSymLink())
        return preferred;
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() == QLatin1String("app"))
            return dir + QLatin1Char('/') + entry;
    }
    throw UpdaterError::badArchive(QCoreApplication::translate("BundleCheck", "aucun .app trouvé"));
}

namespace {

// lstat: a symbolic link is reported as itself, never followed.
std::optional<struct stat> statOf(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

void checkBundleLayout(const QString &bundle) {
    const QString name = QFileInfo(bundle).fileName();
    const struct {
        QString path;
        QString shown;
        bool directory;
    } steps[] = {
        {bundle, name, true},
        {bundle + QStringLiteral("/bin"), name + QStringLiteral("/bin"), true},
        {bundle + QStringLiteral("/bin/vantrove"), name + QStringLiteral("/bin/vantrove"), false},
    };
    for (const auto &step : steps) {
        const std::optional<struct stat> info = statOf(step.path);
        if (!info)
            throw UpdaterError::badArchive(
                QCoreApplication::translate("BundleCheck", "%1 manquant").arg(step.shown));
        if (S_ISLNK(info->st_mode))
            throw UpdaterError::badArchive(
                QCoreApplication::translate("BundleCheck", "%1 est un lien symbolique")
                    .arg(step.shown));
        if (step.directory && !S_ISDIR(info->st_mode))
            throw UpdaterError::badArchive(
                QCoreApplication::translate("BundleCheck", "%1 n'est pas un dossier")
                    .arg(step.shown));
        if (!step.directory && (!S_ISREG(info->st_mode) || (info->st_mode & S_IXUSR) == 0))
            throw UpdaterError::badArchive(
                QCoreApplication::translate("BundleCheck", "%1 n'est pas un fichier exécutable")
                    .arg(step.shown));
    }
}

} // namespace Updater
