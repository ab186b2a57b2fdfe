#include "releaserules.h"

#include "playtrack.h"

#include <QLocale>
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
    // The production track of every form factor ("production", "wear:production").
    const auto named = PlayTrack::fromApiName(track);
    return named && named->nameInFormFactor() == PlayTrack(PlayTrack::production).apiName();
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

std::optional<QString> priorityProblem(int priority) {
    if (priority >= minUpdatePriority && priority <= maxUpdatePriority)
        return std::nullopt;
    return QStringLiteral("la priorité de mise à jour est un nombre entier de %1 à %2.")
        .arg(minUpdatePriority)
        .arg(maxUpdatePriority);
}

std::optional<QString> raiseProblem(double fromPercent, double toPercent) {
    if (const auto problem = rolloutProblem(toPercent))
        return problem;
    if (std::round(toPercent * 100) > std::round(fromPercent * 100))
        return std::nullopt;
    return QStringLiteral("Google Play n'accepte qu'une hausse du déploiement : il est à %1 %, "
                          "choisis plus de %1 %.")
        .arg(QLocale(QLocale::French, QLocale::France).toString(fromPercent, 'g', 4));
}

double percentOf(double userFraction) {
    return std::round(userFraction * 10000) / 100;
}

bool isStaged(const TrackRelease &release) {
    return release.status == QLatin1String("inProgress") ||
           release.status == QLatin1String("halted");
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
    if (release.inAppUpdatePriority) {
        if (auto problem = priorityProblem(*release.inAppUpdatePriority))
            return QStringLiteral("Priorité de mise à jour invalide (%1) : %2")
                .arg(*release.inAppUpdatePriority)
                .arg(*problem);
    }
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
    release.inAppUpdatePriority = row.inAppUpdatePriority;
    return release;
}

} // namespace ReleaseRules
