#include "updater.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace Updater {

std::optional<QString> bundleOf(const QString &programFolder) {
    const QFileInfo binDir(QDir::cleanPath(programFolder));
    if (binDir.fileName() != QLatin1String("bin"))
        return std::nullopt;
    const QFileInfo bundle(binDir.absolutePath());
    if (!bundle.fileName().endsWith(QLatin1String(".app")))
        return std::nullopt;
    return bundle.absoluteFilePath();
}

InstallKind installKindOf(const QString &programFolder) {
    if (bundleOf(programFolder))
        return InstallKind::bundle;
    // The folders the Debian package puts the programs in (packaging/debian, the install
    // component "system"); /usr/local and the like are nobody's package.
    static const QStringList packaged = {QStringLiteral("/usr/bin"),
                                         QStringLiteral("/usr/lib/vantrove")};
    if (packaged.contains(QDir::cleanPath(programFolder)))
        return InstallKind::packageManager;
    return InstallKind::other;
}

} // namespace Updater
