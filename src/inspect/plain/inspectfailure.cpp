#include "inspectfailure.h"

#include <charconv>

InspectFailure::InspectFailure(Kind kind, std::string text)
    : m_kind(kind)
    , m_text(std::move(text)) {}

InspectFailure InspectFailure::unzipFailed(std::string_view detail) {
    return {Kind::unzipFailed, "Décompression impossible (" + std::string(detail) + ")"};
}

InspectFailure InspectFailure::incompleteZip(std::string_view unzipWords) {
    std::string detail = "ce fichier n'est pas une archive zip complète, copie-le ou "
                         "télécharge-le à nouveau";
    if (!unzipWords.empty())
        detail += " ; unzip : " + std::string(unzipWords);
    return unzipFailed(detail);
}

InspectFailure InspectFailure::emptyManifest() {
    return {Kind::emptyManifest, "Manifeste vide dans l'AAB"};
}

InspectFailure InspectFailure::malformedManifest() {
    return {Kind::malformedManifest, "Manifeste illisible (format inattendu)"};
}

InspectFailure InspectFailure::packageNotFound() {
    return {Kind::packageNotFound, "Aucun applicationId trouvé dans le manifeste"};
}

InspectFailure InspectFailure::notRegularFile(std::string_view what) {
    return {Kind::notRegularFile, "Pas un fichier ordinaire (" + std::string(what) +
                                      ") : choisis le fichier .aab lui-même"};
}

InspectFailure InspectFailure::manifestTooLarge(std::int64_t limit) {
    return {Kind::manifestTooLarge, "Manifeste trop volumineux (plus de " +
                                        shortNumber(double(limit) / (1024 * 1024)) +
                                        " Mio) : ce fichier n'est pas un AAB valide"};
}

InspectFailure InspectFailure::duplicateMember(std::string_view name) {
    return {Kind::duplicateMember, "L'archive contient deux fichiers nommés « " +
                                       std::string(name) +
                                       " » : ce fichier n'est pas un AAB valide ; reconstruis "
                                       "le bundle"};
}

std::string shortNumber(double value) {
    // Whatever the locale: never "0,3".
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, end.ptr);
}
