#pragma once

#include "aabinfo.h"
#include "error.h"

#include <QUrl>

class AABInspectorError : public Error {
public:
    enum class Kind { unzipFailed, emptyManifest, malformedManifest, packageNotFound };

    static AABInspectorError
    unzipFailed(const QString &detail);           // "Décompression impossible (<detail>)"
    static AABInspectorError emptyManifest();     // "Manifeste vide dans l'AAB"
    static AABInspectorError malformedManifest(); // "Manifeste illisible (format inattendu)"
    static AABInspectorError packageNotFound();   // "Aucun applicationId trouvé dans le manifeste"

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    AABInspectorError(Kind kind, QString description);
    Kind m_kind;
};

// Reads package name, version code and version name from a bundle's compiled manifest.
namespace AABInspector {

// Blocking: runs /usr/bin/unzip and waits for it. Call it off the interface thread.
// Throws AABInspectorError.
[[nodiscard]] AABInfo inspect(const QUrl &url);

} // namespace AABInspector
