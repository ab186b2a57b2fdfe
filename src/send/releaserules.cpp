#include "releaserules.h"

#include "playtrack.h"

#include <cmath>

namespace ReleaseRules {

std::optional<QString> notesOf(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

qsizetype notesLength(const QString &text) {
    return text.trimmed().toUcs4().size();
}

bool takesRollout(const QString &track) {
    return track == PlayTrack(PlayTrack::production).rawValue();
}

std::optional<double> rolloutOf(double percent) {
    const double kept = std::round(percent * 100) / 100;
    if (kept >= 100)
        return std::nullopt;
    return kept;
}

std::optional<QString> notesProblem(const QString &text) {
    const qsizetype length = notesLength(text);
    if (length <= maxNotesLength)
        return std::nullopt;
    return QStringLiteral("Les notes de version font %1 caractères, Google Play en accepte %2 au "
                          "plus : raccourcis-les.")
        .arg(length)
        .arg(maxNotesLength);
}

std::optional<QString> rolloutProblem(double percent) {
    // Kept to a hundredth of a percent: what rounds to 0 reaches nobody.
    if (std::isfinite(percent) && std::round(percent * 100) > 0 && percent <= 100)
        return std::nullopt;
    return QStringLiteral("le déploiement est un pourcentage au-dessus de 0 et jusqu'à 100.");
}

std::optional<QString> rolloutTrackProblem(const QString &track) {
    if (takesRollout(track))
        return std::nullopt;
    return QStringLiteral("Le déploiement progressif ne s'applique qu'au canal production : le "
                          "canal %1 atteint toujours tous ses testeurs.")
        .arg(PlayTrack::label(track));
}

std::optional<QString> releaseProblem(const ReleaseOptions &release) {
    if (release.releaseNotes) {
        if (auto problem = notesProblem(*release.releaseNotes))
            return problem;
    }
    if (rolloutProblem(release.rolloutPercent))
        return QStringLiteral("Pourcentage de déploiement invalide (%1) : choisis une valeur "
                              "au-dessus de 0 et jusqu'à 100.")
            .arg(release.rolloutPercent);
    return std::nullopt;
}

std::variant<BuildItem, QString> withChoices(BuildItem row, const QString &notes,
                                             double rolloutPercent) {
    if (const auto problem = notesProblem(notes))
        return *problem;
    if (const auto problem = rolloutProblem(rolloutPercent))
        return *problem;
    row.releaseNotes = notesOf(notes);
    row.rolloutPercent = rolloutOf(rolloutPercent);
    return row;
}

ReleaseOptions releaseOf(const BuildItem &row) {
    ReleaseOptions release;
    if (row.releaseNotes)
        release.releaseNotes = notesOf(*row.releaseNotes);
    if (row.rolloutPercent && takesRollout(row.track))
        release.rolloutPercent = *row.rolloutPercent;
    release.draft = row.sendAsDraft.value_or(false);
    return release;
}

} // namespace ReleaseRules
