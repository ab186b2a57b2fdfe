#include "inspectfailure.h"

#include "bilingual.h"

#include <charconv>

InspectFailure::InspectFailure(Kind kind, std::string text)
    : m_kind(kind)
    , m_text(std::move(text)) {}

InspectFailure InspectFailure::unzipFailed(std::string_view detail) {
    return {Kind::unzipFailed,
            Bilingual{"Décompression impossible (%1)", "Could not unzip (%1)"}.filled({detail})};
}

InspectFailure InspectFailure::incompleteZip(std::string_view unzipWords) {
    if (unzipWords.empty())
        return unzipFailed(Bilingual{"ce fichier n'est pas une archive zip complète, copie-le ou "
                                     "télécharge-le à nouveau",
                                     "this file is not a whole zip archive, copy or download it "
                                     "again"}
                               .chosen());
    return unzipFailed(Bilingual{"ce fichier n'est pas une archive zip complète, copie-le ou "
                                 "télécharge-le à nouveau ; unzip : %1",
                                 "this file is not a whole zip archive, copy or download it "
                                 "again; unzip: %1"}
                           .filled({unzipWords}));
}

InspectFailure InspectFailure::emptyManifest() {
    return {Kind::emptyManifest,
            Bilingual{"Manifeste vide dans l'AAB", "Empty manifest in the AAB"}.chosen()};
}

InspectFailure InspectFailure::malformedManifest() {
    return {Kind::malformedManifest, Bilingual{"Manifeste illisible (format inattendu)",
                                        "Unreadable manifest (unexpected format)"}
                                  .chosen()};
}

InspectFailure InspectFailure::packageNotFound() {
    return {Kind::packageNotFound, Bilingual{"Aucun applicationId trouvé dans le manifeste",
                                      "No applicationId found in the manifest"}
                                .chosen()};
}

InspectFailure InspectFailure::notRegularFile(std::string_view what) {
    return {Kind::notRegularFile,
            Bilingual{"Pas un fichier ordinaire (%1) : choisis le fichier .aab lui-même",
                      "Not a regular file (%1): choose the .aab file itself"}
                .filled({what})};
}

InspectFailure InspectFailure::manifestTooLarge(std::int64_t limit) {
    return {Kind::manifestTooLarge,
            Bilingual{"Manifeste trop volumineux (plus de %1 Mio) : ce fichier n'est pas un AAB "
                      "valide",
                      "Manifest too large (over %1 MiB): this file is not a valid AAB"}
                .filled({shortNumber(double(limit) / (1024 * 1024))})};
}

InspectFailure InspectFailure::duplicateMember(std::string_view name) {
    return {Kind::duplicateMember,
            Bilingual{"L'archive contient deux fichiers nommés « %1 » : ce fichier n'est pas un "
                      "AAB valide ; reconstruis le bundle",
                      "The archive holds two files named “%1”: this file is not a valid AAB; "
                      "rebuild the bundle"}
                .filled({name})};
}

std::string shortNumber(double value) {
    // Whatever the locale: never "0,3".
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}
