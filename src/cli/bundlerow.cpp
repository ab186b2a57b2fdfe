#include "bundlerow.h"

#include "aabinspector.h"
#include "error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

BuildItem bundleRowOf(const QString &file) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (QFileInfo(path).suffix().toLower() != QLatin1String("aab"))
        throw Error(QCoreApplication::translate("BundleRow", "Ce fichier n'est pas un .aab"));
    const AABInfo info = AABInspector::inspect(QUrl::fromLocalFile(path));
    BuildItem row;
    row.packageName = info.applicationId;
    row.versionCode = info.versionCode;
    row.versionName = info.versionName;
    row.filePath = info.fileURL.toLocalFile();
    return row;
}
