#pragma once

#include "builditem.h"
#include "http.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// Moves of a release already on Play, each in one edit of its own: the track is read, its
// releases changed and put back, the edit committed (with the review choice as a send makes
// it), and the track read back in a fresh edit to confirm. The window's tracks panel and the
// commands `tracks`, `promote` and `rollout` of vantrove-cli both go through here.
namespace TrackMoves {

enum class Kind {
    rollout,  // the staged release to a larger share of users (100: completed)
    complete, // the staged release to everyone
    halt,     // the staged release stops reaching new users
    resume,   // the halted release goes on at its share
    promote,  // a version code Play has onto another track, without uploading it again
};

struct Move {
    Kind kind = Kind::rollout;
    QString packageName;
    // The track changed; for a promotion, the track the version goes to.
    QString track;
    // rollout: the new share in percent; promote: the share that gets it (100: everyone).
    double percent = 100;
    // promote: the version code put on the track; the other moves: the staged release's, once
    // the move's edit read the track (0 before).
    qint64 versionCode = 0;
    // promote: "What's new" (else the notes it had on the track it comes from) and the in-app
    // update priority (else the one it had).
    std::optional<QString> notes;
    std::optional<int> priority;
    // promote: the release's name (else the one it had).
    std::optional<QString> name;
    // How the commit asks for review, as for a send.
    bool changesNotSentForReview = false;
};

struct Observer {
    // The progress text of the step that starts.
    std::function<void(const QString &)> progress;
    // The track as the move's edit found it, before any change.
    std::function<void(const QList<TrackRelease> &)> trackRead;
};

// The history's name of a kind and back ("rollout", "complete", "halt", "resume", "promote").
[[nodiscard]] QString historyName(Kind kind);
[[nodiscard]] std::optional<Kind> kindFromHistoryName(const QString &raw);

// What is wrong with the move before anything is asked of Play, in French; nothing when it
// can be tried (the percentages, the priority, the notes, a rollout on a track that takes one).
[[nodiscard]] std::optional<QString> problemOf(const Move &move);
// The track's releases once the move is made on what it holds; or, in French, why the track
// as it is does not allow it (no staged release, a share not larger, already halted, the version
// already there…). `others` are the app's other tracks: a promotion takes the notes, name and
// priority of the release it comes from.
[[nodiscard]] std::variant<QList<TrackRelease>, QString>
releasesAfter(const Move &move, const QList<TrackRelease> &before,
              const QList<AppTrack> &others = {});
// Whether the track read back shows the move made: the release of the move's version code in
// the status asked (completed; inProgress with the share asked; halted when halting).
[[nodiscard]] bool isDone(const Move &move, const QList<TrackRelease> &after);
// What the move changes, in French, for the confirmation and the history ("Déploiement de la
// version 42 sur Production : de 10 % à 50 %").
[[nodiscard]] QString summaryOf(const Move &move, const QList<TrackRelease> &before = {});
// The same change announced, for the confirmation before it is made ("Passer le déploiement de
// la version 42 sur Production de 10 % à 50 %").
[[nodiscard]] QString announcementOf(const Move &move, const QList<TrackRelease> &before = {});

// Makes the move, as the work of one edit (EditTransaction). Returns the track as read back.
// Throws PlayPublisherError, the HTTP client's errors, Error for a track that does not allow
// the move, Http::Cancelled, and EditTransaction::Unconfirmed when the commit went through but
// nothing confirmed it.
[[nodiscard]] QCoro::Task<QList<TrackRelease>>
apply(QString token, Move move, Observer observer = {},
      std::shared_ptr<Http::CancelToken> cancel = {});

// The text of a failure for the user: a refusal of Play that has no text of its own gets one in
// French (Google's words go to googleMessageOf).
[[nodiscard]] QString failureText(const std::exception &failure, const Move &move);
[[nodiscard]] QString googleMessageOf(const std::exception &failure);

// The review choice the app's history remembers for its next commit: the newest row of the
// package that says how its commit asks (a refusal of the review kind says the other way).
[[nodiscard]] bool reviewChoiceOf(const QList<BuildItem> &history, const QString &packageName);

// The history's row of a move, a row of its own: dated now, sent when done, else failed with
// the failure's text and refusal.
[[nodiscard]] BuildItem doneRow(const Move &move, const QList<TrackRelease> &before);
[[nodiscard]] BuildItem failedRow(const Move &move, const QList<TrackRelease> &before,
                                  const std::exception &failure);
// The move a row records, when it is a move's row.
[[nodiscard]] std::optional<Move> moveOf(const BuildItem &row);
// A move's row with the store title and the version name the app's history knows for its
// version code (newest first), so that it reads as the send rows do: "Mon appli 4.3 (43)".
[[nodiscard]] BuildItem namedFrom(BuildItem row, const QList<BuildItem> &history);
// The history's row of the send whose release the move changed (a rollout's share, completed,
// halted or resumed), as the move leaves it; nothing when no sent row of the app holds that
// version on that track, or when the row already says so. `done` is the move's row once done.
[[nodiscard]] std::optional<BuildItem> movedSendRow(const BuildItem &done,
                                                    const QList<BuildItem> &history);

} // namespace TrackMoves
