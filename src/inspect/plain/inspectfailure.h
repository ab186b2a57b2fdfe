#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Why a bundle's manifest could not be read: a kind that code can test and the French text
// (UTF-8) the user reads. Plain C++ (no Qt): thrown by the Qt-free reading code, which
// AABInspectorError turns into the application's error with the same kind and text.
class InspectFailure : public std::exception {
public:
    enum class Kind {
        unzipFailed,
        emptyManifest,
        malformedManifest,
        packageNotFound,
        notRegularFile,
        manifestTooLarge,
        duplicateMember
    };

    static InspectFailure
    unzipFailed(std::string_view detail);      // "Décompression impossible (<detail>)"
    // "Décompression impossible (ce fichier n'est pas une archive zip complète, copie-le ou
    // télécharge-le à nouveau ; unzip : <words>)": unzip found no central directory (a file cut
    // short, or no zip at all); its words on one line.
    static InspectFailure incompleteZip(std::string_view unzipWords);
    static InspectFailure emptyManifest();     // "Manifeste vide dans l'AAB"
    static InspectFailure malformedManifest(); // "Manifeste illisible (format inattendu)"
    static InspectFailure packageNotFound();   // "Aucun applicationId trouvé dans le manifeste"
    // "Pas un fichier ordinaire (<what>) : choisis le fichier .aab lui-même"
    static InspectFailure notRegularFile(std::string_view what);
    // "Manifeste trop volumineux (plus de <n> Mio) : ce fichier n'est pas un AAB valide"
    static InspectFailure manifestTooLarge(std::int64_t limit);
    // "L'archive contient deux fichiers nommés « <name> » : ce fichier n'est pas un AAB valide ;
    // reconstruis le bundle"
    static InspectFailure duplicateMember(std::string_view name);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string &text() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_text.c_str(); }

private:
    InspectFailure(Kind kind, std::string text);
    Kind m_kind;
    std::string m_text;
};

// A number as QString::arg(double) writes it by default ("%g" in the C locale): 16, 0.3.
[[nodiscard]] std::string shortNumber(double value);
