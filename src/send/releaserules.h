#pragma once

#include "builditem.h"
#include "playpublisher.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What a release may hold and how a row's choices become one. The window's dialog and
// `vantrove-cli send` both keep their choices on the row through here, and every send makes its
// release from the row through here: one rule, whatever the front end.
namespace ReleaseRules {

// The longest "What's new" Play takes, in characters as Play counts them: code points (an
// emoji outside the basic plane is one), the text trimmed.
inline constexpr int maxNotesLength = PlayPublisher::maxReleaseNotesLength;

// The notes as they are kept and sent: trimmed; nothing when empty once trimmed.
[[nodiscard]] std::optional<QString> notesOf(const QString &text);
// Their length as Play counts it.
[[nodiscard]] qsizetype notesLength(const QString &text);
// Whether a track takes a staged rollout: the production track of each form factor
// ("production", "wear:production") only; the test tracks always reach all their testers.
[[nodiscard]] bool takesRollout(const QString &track);
// A rollout as it is kept: to a hundredth of a percent, nothing for 100 (everyone).
[[nodiscard]] std::optional<double> rolloutOf(double percent);

// What is wrong with notes or a rollout, in French; nothing when they can be sent.
[[nodiscard]] std::optional<QString> notesProblem(const QString &text);
[[nodiscard]] std::optional<QString> rolloutProblem(double percent);
// What is wrong with asking for a rollout on a track, in French; nothing when it takes one.
[[nodiscard]] std::optional<QString> rolloutTrackProblem(const QString &track);

// The in-app update priority Play takes: 0 (none) to 5 (the strongest).
inline constexpr int minUpdatePriority = 0;
inline constexpr int maxUpdatePriority = 5;
// What is wrong with an in-app update priority, in French; nothing when Play takes it.
[[nodiscard]] std::optional<QString> priorityProblem(int priority);

// Whether a staged release may go from one share of users to another (in percent): only
// upward, as Play allows; 100 completes it. What is wrong in French, or nothing.
[[nodiscard]] std::optional<QString> raiseProblem(double fromPercent, double toPercent);
// A release's share of users in percent as Play's userFraction (0 to 1) gives it, to a
// hundredth of a percent.
[[nodiscard]] double percentOf(double userFraction);
// Whether a release is a staged rollout (inProgress or halted): the releases that a rollout,
// a halt, a resume or a completion moves.
[[nodiscard]] bool isStaged(const TrackRelease &release);

// What is wrong with a release about to be sent (a history edited by hand may hold anything),
// in French; nothing when Play may be asked for it.
[[nodiscard]] std::optional<QString> releaseProblem(const ReleaseOptions &release);

// The row with these choices for its next send, or what is wrong with them.
[[nodiscard]] std::variant<BuildItem, QString> withChoices(BuildItem row, const QString &notes,
                                                           double rolloutPercent);

// Notes in the app's other listing languages (BCP 47 tag -> text), and the release's name.
using NotesByLanguage = QMap<QString, QString>;

// The longest release name Play takes, in characters (code points), trimmed.
inline constexpr int maxNameLength = PlayPublisher::maxReleaseNameLength;
// The name as it is kept and sent: trimmed; nothing when empty once trimmed.
[[nodiscard]] std::optional<QString> nameOf(const QString &text);
// Its length as Play counts it.
[[nodiscard]] qsizetype nameLength(const QString &text);
// What is wrong with a release name, in French; nothing when Play takes it.
[[nodiscard]] std::optional<QString> nameProblem(const QString &text);
// Whether a text is a language tag as Play writes them (fr-FR, en-US, es-419, fil).
[[nodiscard]] bool isLanguageTag(const QString &language);
// What is wrong with the notes of one language, naming it, in French; nothing when they can
// be sent.
[[nodiscard]] std::optional<QString> languageNotesProblem(const QString &language,
                                                          const QString &text);
// Adds one language's notes: one text per language, so a language given twice is refused, in
// French, and nothing changes.
[[nodiscard]] std::optional<QString> addNotes(NotesByLanguage &notes, const QString &language,
                                              const QString &text);

// The row with all its release choices: the default language's notes, the others' by language
// (empty texts dropped), the name and the rollout; or what is wrong with them.
[[nodiscard]] std::variant<BuildItem, QString>
withChoices(BuildItem row, const QString &notes, const NotesByLanguage &notesByLanguage,
            const QString &name, double rolloutPercent);

// The languages of the release's notes that the app has no listing in, in the release's order.
[[nodiscard]] QStringList unlistedLanguages(const ReleaseOptions &release,
                                            const ListingLanguages &listing);
// The release as the app's listings make it: the default language's notes sent under its tag;
// notes given under the default language's own tag are the default text. What is wrong (two
// texts for the default language) in French.
[[nodiscard]] std::variant<ReleaseOptions, QString> forListings(ReleaseOptions release,
                                                                const ListingLanguages &listing);
// Whether a send must read the app's listing languages before its upload: notes in any language
// other than the default one's field.
[[nodiscard]] bool needsListings(const ReleaseOptions &release);

// The release as the row's choices make it for the row's track: the notes when there are any,
// the rollout on a track that takes one, a draft when the row asks for one.
[[nodiscard]] ReleaseOptions releaseOf(const BuildItem &row);

} // namespace ReleaseRules
