#pragma once

#include "builditem.h"
#include "http.h"
#include "playpublisher.h"
#include "preflight.h"
#include "sendpipeline.h"
#include "sharing.h"
#include "trackmoves.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// One operation on a row of the history, whatever the front (the window's controllers, every
// command of vantrove-cli that acts on Play): it gets the token, runs its work in one Play edit
// (EditTransaction: a send, a move of a release), and decides the row it leaves and whether the
// history keeps it. Cancelled before the commit, the edit is deleted and the row reads "Envoi
// annulé"; once the commit has left, the row says it may have gone and offers "Vérifier sur
// Google Play". A new Play step is a step of a Work, never a copy of this.
namespace RowOperation {

// The access token of the account that acts: the user's Google sign-in, or a service
// account's key.
using TokenSource = std::function<QCoro::Task<QString>()>;
[[nodiscard]] TokenSource tokenSource(std::optional<QString> serviceAccountKey = std::nullopt);

// Google no longer honours the stored sign-in (expired or revoked): the front signs out.
[[nodiscard]] bool isSignInRevoked(const std::exception &failure);

enum class End { done, failed, cancelled };

struct Outcome {
    End end = End::failed;
    // The row the operation leaves; meaningful only when `keep` is set.
    BuildItem row;
    // Whether the history keeps the row: always for a send (its row was there before); for a
    // move, once it was written before its first request (not for a move refused before it,
    // nor for a sign-in that failed).
    bool keep = false;
    // Google no longer honours the stored sign-in: the front offers to sign in again.
    bool signInRevoked = false;
    // The failure's French text and Google's own words beside it (empty when done).
    QString error;
    QString googleMessage;
    // The pre-flight's blocking problems, when it refused the bundle.
    QList<Preflight::Problem> problems;
    // A send: what Play gave; a move: the track as read back.
    std::optional<SendPipeline::Sent> sent;
    std::optional<QList<TrackRelease>> track;
    // A share: the link, certificate and SHA-256 Play gave.
    std::optional<InternalSharingArtifact> shared;
    // A move done: the row of the send whose release it changed, as the move leaves it
    // (TrackMoves::movedSendRow), for the front to write beside the move's own row.
    std::optional<BuildItem> movedSend;
};

// How the row's state reaches the front while the operation runs.
struct Hooks {
    // A move's row as it starts (before its first request) and once it knows its version code:
    // written to the history each time, so that a move cut off comes back "interrompu".
    std::function<void(const BuildItem &)> write;
    std::function<void(const QString &)> progress;
};

// The row's text after a cancel: nothing was committed.
[[nodiscard]] QString cancelledText();
// The row as a cancel before the commit leaves it: back to ready, saying so. The pre-flight's
// warnings declined (Preflight::Declined) leave it so too, with the decline's text.
[[nodiscard]] BuildItem cancelledRow(BuildItem row);

// The row a send starts from, marked as sending (SendPipeline::sendingRow) and written to the
// history by the front, and the options of the row as it was before (SendPipeline::optionsOf:
// the answer to a refusal it carried).
struct SendStart {
    BuildItem row;
    SendPipeline::Options options;
};
// When the front writes the row: the window at once (a sign-in that fails then fails the row),
// the command line once the token is there (a sign-in that fails leaves the history as it was).
enum class WriteRow { beforeToken, afterToken };

// The bundle's own checks come first, before the token (SendPipeline::checkBundle), on the row
// start() gives (beforeToken) or on `planned`, the row as it will be sent (afterToken; without
// it the checks wait for the token); a refusal there writes the row as a refusal after the
// token would.
[[nodiscard]] QCoro::Task<Outcome> send(TokenSource token, std::function<SendStart()> start,
                                        WriteRow when, SendPipeline::Observer observer,
                                        std::shared_ptr<Http::CancelToken> cancel,
                                        std::optional<BuildItem> planned = std::nullopt);

// Makes the move. `history` is the app's history, for the review choice of the commit.
[[nodiscard]] QCoro::Task<Outcome> move(TokenSource token, TrackMoves::Move move,
                                        QList<BuildItem> history,
                                        std::shared_ptr<Http::CancelToken> cancel, Hooks hooks);

// "Vérifier sur Google Play" on a row that offers it (SendPipeline::canVerify): a send's row
// looks for its version code on its track, a move's row for the move made. The outcome's row
// is the row as the check leaves it.
// Cancelled, the row is left as it was.
[[nodiscard]] QCoro::Task<Outcome> verify(TokenSource token, BuildItem row,
                                          std::shared_ptr<Http::CancelToken> cancel = {});

// Internal app sharing of the row's bundle: the pre-flight (Sharing::check, before the token),
// then the token and the upload (Sharing::upload). Not an edit: it does not go
// through EditTransaction::run, and nothing is published. Done, the outcome's row is a new row
// of its own (Sharing::sharedRow), kept; failed or cancelled, no row is kept (the row shared is
// left as it was) and the error says why.
[[nodiscard]] QCoro::Task<Outcome> share(TokenSource token, BuildItem row,
                                         SendPipeline::Observer observer,
                                         std::shared_ptr<Http::CancelToken> cancel);

} // namespace RowOperation
