#include "manifestreader.h"

#include "aabinspector.h"
#include "inspectfailure.h"
#include "rootattributes.h"
#include "utf8.h"

namespace ManifestReader {

QHash<QString, QString> rootAttributes(const QByteArray &manifest, const QStringList &only) {
    std::vector<std::string> names;
    names.reserve(std::size_t(only.size()));
    for (const QString &name : only)
        names.push_back(name.toStdString());
    try {
        const auto attributes = RootAttributes::read(
            std::string_view(manifest.constData(), std::size_t(manifest.size())), names);
        QHash<QString, QString> result;
        for (const auto &[name, value] : attributes)
            result.insert(textOfUtf8(name), textOfUtf8(value));
        return result;
    } catch (const InspectFailure &failure) {
        throw AABInspectorError(failure);
    }
}

std::optional<qint64> decimalInt64(const QString &text) {
    return RootAttributes::decimalInt64(text.toStdString());
}

} // namespace ManifestReader
