#pragma once

#include "builditem.h"
#include "playpublisher.h"

#include <QString>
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

// The release as the row's choices make it for the row's track: the notes when there are any,
// the rollout on a track that takes one, a draft when the row asks for one.
[[nodiscard]] ReleaseOptions releaseOf(const BuildItem &row);

} // namespace ReleaseRules
