#include "releaserules.h"

#include "playtrack.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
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
    return QCoreApplication::translate(
               "ReleaseRules",
               "Les notes de version font %1 caractères, Google Play en accepte %2 au "
               "plus : raccourcis-les.")
        .arg(length)
        .arg(maxNotesLength);
}

std::optional<QString> rolloutProblem(double percent) {
    // Kept to a hundredth of a percent: what rounds to 0 reaches nobody.
    if (std::isfinite(percent) && std::round(percent * 100) > 0 && percent <= 100)
        return std::nullopt;
    return QCoreApplication::translate(
        "ReleaseRules", "le déploiement est un pourcentage au-dessus de 0 et jusqu'à 100.");
}

std::optional<QString> rolloutTrackProblem(const QString &track) {
    if (takesRollout(track))
        return std::nullopt;
    return QCoreApplication::translate(
               "ReleaseRules",
               "Le déploiement progressif ne s'applique qu'au canal production : le "
               "canal %1 atteint toujours tous ses testeurs.")
        .arg(PlayTrack::label(track));
}

std::optional<QString> priorityProblem(int priority) {
    if (priority >= minUpdatePriority && priority <= maxUpdatePriority)
        return std::nullopt;
    return QCoreApplication::translate(
               "ReleaseRules", "la priorité de mise à jour est un nombre entier de %1 à %2.")
        .arg(minUpdatePriority)
        .arg(maxUpdatePriority);
}

std::optional<QString> raiseProblem(double fromPercent, double toPercent) {
    if (const auto problem = rolloutProblem(toPercent))
        return problem;
    if (std::round(toPercent * 100) > std::round(fromPercent * 100))
        return std::nullopt;
    return QCoreApplication::translate(
               "ReleaseRules",
               "Google Play n'accepte qu'une hausse du déploiement : il est à %1 %, "
               "choisis plus de %1 %.")
        .arg(UiTranslation::locale().toString(fromPercent, 'g', 4));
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
    QStringList seen;
    for (const auto &[language, text] : release.notesByLanguage) {
        if (auto problem = languageNotesProblem(language, text))
            return problem;
        if (seen.contains(language))
            return QCoreApplication::translate(
                       "ReleaseRules", "Deux textes de notes pour la langue %1 : garde-en un seul.")
                .arg(language);
        seen.append(language);
    }
    if (release.name) {
        if (auto problem = nameProblem(*release.name))
            return problem;
    }
    if (rolloutProblem(release.rolloutPercent))
        return QCoreApplication::translate(
                   "ReleaseRules", "Pourcentage de déploiement invalide (%1) : choisis une valeur "
                                   "au-dessus de 0 et jusqu'à 100.")
            .arg(release.rolloutPercent);
    if (release.inAppUpdatePriority) {
        if (auto problem = priorityProblem(*release.inAppUpdatePriority))
            return QCoreApplication::translate("ReleaseRules",
                                               "Priorité de mise à jour invalide (%1) : %2")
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
    if (row.releaseNotesByLanguage) {
        for (auto text = row.releaseNotesByLanguage->cbegin();
             text != row.releaseNotesByLanguage->cend(); ++text) {
            if (const auto notes = notesOf(text.value()))
                release.notesByLanguage.append({text.key(), *notes});
        }
    }
    if (row.releaseName)
        release.name = nameOf(*row.releaseName);
    if (row.rolloutPercent && takesRollout(row.track))
        release.rolloutPercent = *row.rolloutPercent;
    release.draft = row.sendAsDraft.value_or(false);
    release.inAppUpdatePriority = row.inAppUpdatePriority;
    return release;
}

std::optional<QString> nameOf(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

qsizetype nameLength(const QString &text) {
    return text.trimmed().toUcs4().size();
}

std::optional<QString> nameProblem(const QString &text) {
    const qsizetype length = nameLength(text);
    if (length <= maxNameLength)
        return std::nullopt;
    return QCoreApplication::translate(
               "ReleaseRules",
               "Le nom de la version fait %1 caractères, Google Play en accepte %2 au "
               "plus : raccourcis-le.")
        .arg(length)
        .arg(maxNameLength);
}

bool isLanguageTag(const QString &language) {
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$"));
    return tag.match(language).hasMatch();
}

std::optional<QString> languageNotesProblem(const QString &language, const QString &text) {
    if (!isLanguageTag(language))
        return QCoreApplication::translate(
                   "ReleaseRules",
                   "« %1 » n'est pas une langue comme Google Play les écrit (fr-FR, "
                   "en-US…) : corrige-la.")
            .arg(language);
    const qsizetype length = notesLength(text);
    if (length <= maxNotesLength)
        return std::nullopt;
    return QCoreApplication::translate(
               "ReleaseRules",
               "Les notes de version en %1 font %2 caractères, Google Play en accepte "
               "%3 au plus : raccourcis-les.")
        .arg(language)
        .arg(length)
        .arg(maxNotesLength);
}

std::optional<QString> addNotes(NotesByLanguage &notes, const QString &language,
                                const QString &text) {
    if (auto problem = languageNotesProblem(language, text))
        return problem;
    if (notes.contains(language))
        return QCoreApplication::translate(
                   "ReleaseRules", "Deux textes de notes pour la langue %1 : garde-en un seul.")
            .arg(language);
    notes.insert(language, text);
    return std::nullopt;
}

std::variant<BuildItem, QString> withChoices(BuildItem row, const QString &notes,
                                             const NotesByLanguage &notesByLanguage,
                                             const QString &name, double rolloutPercent) {
    NotesByLanguage kept;
    for (auto text = notesByLanguage.cbegin(); text != notesByLanguage.cend(); ++text) {
        if (const auto problem = languageNotesProblem(text.key(), text.value()))
            return *problem;
        if (const auto trimmed = notesOf(text.value()))
            kept.insert(text.key(), *trimmed);
    }
    if (const auto problem = nameProblem(name))
        return *problem;
    auto chosen = withChoices(std::move(row), notes, rolloutPercent);
    if (auto *changed = std::get_if<BuildItem>(&chosen)) {
        changed->releaseNotesByLanguage =
            kept.isEmpty() ? std::nullopt : std::optional<NotesByLanguage>(kept);
        changed->releaseName = nameOf(name);
    }
    return chosen;
}

QStringList unlistedLanguages(const ReleaseOptions &release, const ListingLanguages &listing) {
    QStringList unlisted;
    for (const auto &[language, text] : release.notesByLanguage) {
        if (!listing.languages.contains(language) && language != listing.defaultLanguage &&
            !unlisted.contains(language))
            unlisted.append(language);
    }
    return unlisted;
}

std::variant<ReleaseOptions, QString> forListings(ReleaseOptions release,
                                                  const ListingLanguages &listing) {
    release.notesLanguage = listing.defaultLanguage;
    QList<QPair<QString, QString>> others;
    for (const auto &[language, text] : std::as_const(release.notesByLanguage)) {
        if (language != listing.defaultLanguage) {
            others.append({language, text});
            continue;
        }
        if (release.releaseNotes)
            return QCoreApplication::translate(
                       "ReleaseRules", "Deux textes de notes pour %1, la langue par défaut de "
                                       "l'application : garde-en un seul.")
                .arg(language);
        release.releaseNotes = text;
    }
    release.notesByLanguage = others;
    return release;
}

bool needsListings(const ReleaseOptions &release) {
    return !release.notesByLanguage.isEmpty();
}

} // namespace ReleaseRules
