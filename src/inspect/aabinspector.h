#pragma once

#include "aabinfo.h"
#include "error.h"
#include "inspectfailure.h"

#include <QByteArray>
#include <QUrl>

// The application's face of InspectFailure (plain/inspectfailure.h), which holds the kinds and
// their French texts.
class AABInspectorError : public Error {
public:
    using Kind = InspectFailure::Kind;

    explicit AABInspectorError(const InspectFailure &failure);

    static AABInspectorError
    unzipFailed(const QString &detail);           // "Décompression impossible (<detail>)"
    static AABInspectorError emptyManifest();     // "Manifeste vide dans l'AAB"
    static AABInspectorError malformedManifest(); // "Manifeste illisible (format inattendu)"
    static AABInspectorError packageNotFound();   // "Aucun applicationId trouvé dans le manifeste"
    // "Pas un fichier ordinaire (<what>) : choisis le fichier .aab lui-même"
    static AABInspectorError notRegularFile(const QString &what);
    // "Manifeste trop volumineux (plus de <n> Mio) : ce fichier n'est pas un AAB valide"
    static AABInspectorError manifestTooLarge(qint64 limit);
    // "L'archive contient deux fichiers nommés « <name> » : …"
    static AABInspectorError duplicateMember(const QString &name);

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Reads package name, version code and version name from a bundle's compiled manifest: the Qt
// face of BundleManifest (plain/manifestvalues.h), which does the reading.
namespace AABInspector {

// Blocking: runs /usr/bin/unzip and waits for it. Call it off the interface thread.
// Only a regular file (after following links) is opened, and only without blocking: a folder,
// a named pipe, a device or a socket is refused before anything reads from it. The path is
// taken from the URL as bytes, so a name that is not valid UTF-8 works too.
// Throws AABInspectorError.
[[nodiscard]] AABInfo inspect(const QUrl &url);

// The values of an extracted manifest, for `url`. Throws AABInspectorError.
[[nodiscard]] AABInfo infoFromManifest(const QByteArray &manifest, const QUrl &url);

// The file-system path of a file URL as the bytes the file system knows it by: percent-encoded
// bytes that are not UTF-8 (as a file manager writes them in a dropped URL) are kept as they are.
[[nodiscard]] QByteArray localPath(const QUrl &url);

} // namespace AABInspector
