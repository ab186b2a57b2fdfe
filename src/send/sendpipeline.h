#pragma once

#include "builditem.h"
#include "bundledetails.h"
#include "edittransaction.h"
#include "error.h"
#include "http.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The steps of one send to Play with an access token already obtained, as the work of one edit
// (EditTransaction): the pre-flight, the store title, Play's bundles and the track, the upload
// (or the bundle Play already holds), the track; the transaction commits and reads back. The
// row operation (RowOperation) runs it for the window and for `vantrove-cli send`, so that both
// show the same progress texts and leave the same row behind.
namespace SendPipeline {

struct Observer {
    // The row's progress text for the step that starts ("Création d'une révision…", …).
    std::function<void(const QString &)> progress;
    // The upload's share sent, 0 to 1; nullopt once the upload is over.
    std::function<void(std::optional<double>)> uploadFraction;
    // The pre-flight's warnings, once Play's bundles and the track were read, before the upload.
    // When `confirmWarnings` is set it is asked instead, and the send goes on only when it
    // answers true (else Preflight::Declined is thrown, nothing uploaded); otherwise `warnings`
    // is told and the send goes on.
    std::function<void(const QStringList &)> warnings;
    std::function<QCoro::Task<bool>(QStringList)> confirmWarnings;
};

// What a send asks of Play beyond the row's file and track.
struct Options {
    ReleaseOptions release;
    // How the commit asks for review: Play refuses one form or the other depending on the app.
    bool changesNotSentForReview = false;
    // After the commit, read the track in a fresh edit and succeed only when it holds the
    // release as asked.
    bool confirmOnTrack = false;
    // The send answers a refusal at the commit (draft, review): the bundle Play already holds
    // from the refused send (the same version code and SHA-256) is put on the track instead of
    // a second upload.
    bool reuseHeldBundle = false;
    // Cancelled, the send stops (see EditTransaction::run).
    std::shared_ptr<Http::CancelToken> cancel;
    // The bundle's own version code (the manifest's), named in a "version code already used"
    // refusal when Google's message does not say it.
    std::optional<qint64> knownVersionCode;
    // The package's last bundle sent from the history (Preflight::lastSentOf), which the
    // pre-flight's warnings compare with.
    std::optional<BuildItem> lastSent;
    // The bundle as checkBundle() read it, before the token: not read a second time.
    std::shared_ptr<const BundleDetails> checkedDetails;
    // A dry run ("Vérifier sans publier", --validate-only): the whole send, then Play's own
    // checks (edits.validate) in place of the commit; the edit is deleted, nothing published.
    bool validateOnly = false;
};

struct Sent {
    qint64 versionCode = 0;
    // The store title, when Play gave one; a send does not fail for want of it.
    std::optional<QString> appName;
    // What the pre-flight read from the bundle; sentRow() keeps what the next check compares.
    std::optional<BundleDetails> details;
    // The app's default language, when the send read its listings: sentRow() keeps that
    // language's notes under releaseNotes, as older versions read them.
    std::optional<QString> defaultLanguage;
};

using Unconfirmed = EditTransaction::Unconfirmed;

// What the row offers in place of "Réessayer" after a failure.
enum class Action {
    none,
    sendAsDraft,         // send again as a draft release
    commitWithoutReview, // send again, the commit with changesNotSentForReview=true
    commitWithReview,    // send again, the commit without it
    verifyOnPlay,        // look for the version code on the track
};

// Sends the row's file for its package to the row's track (a raw track name), after the
// pre-flight ("Vérification du bundle…"): the bundle's own problems end the send before any
// request; after the edit is opened, Play's bundles and the track are read, and a version code
// Play already has ends it too (the edit deleted again), with no upload. Throws the publisher's
// and the HTTP client's errors, the inspection's, Preflight::Refused and Declined,
// Http::Cancelled and Unconfirmed; the observer's callbacks may be empty.
[[nodiscard]] QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer,
                                        Options options);

// The pre-flight's checks of the file itself ("Vérification du bundle…"), which need no
// request: run before the token is asked for, so that an unsigned, tampered or truncated bundle
// is refused as such even when signed out. Throws Preflight::Refused and the inspection's
// errors; gives what it read, for publish() (Options::checkedDetails).
[[nodiscard]] QCoro::Task<std::shared_ptr<const BundleDetails>> checkBundle(BuildItem row,
                                                                           Observer observer);

// A send of the row as its choices ask (ReleaseRules::releaseOf, the review choice), read back
// on the track.
[[nodiscard]] Options optionsOf(const BuildItem &row);
// Whether a send of the row, as it is before sendingRow(), answers a refusal at the commit (a
// draft app, the review choice): Play then holds the bundle already (Options::reuseHeldBundle).
[[nodiscard]] bool answersCommitRefusal(const BuildItem &row);
// Whether the track read back holds the release as the send asked it: the version code in a
// release of the status asked (draft; inProgress with the share asked; else completed), under
// the name asked when one was.
[[nodiscard]] bool isOnTrackAsAsked(const QList<TrackRelease> &track, qint64 versionCode,
                                    const ReleaseOptions &release);

// The row as the check leaves it: sent when on the track; else failed, saying it can be sent
// again.
[[nodiscard]] BuildItem checkedRow(BuildItem row, bool onTrack);
// The row when the check itself failed: still unsettled, it keeps offering the check. A revoked
// sign-in keeps its own text.
[[nodiscard]] BuildItem uncheckedRow(BuildItem row, const std::exception &failure,
                                     bool signInRevoked);

// The row as a send to the track starts: uploading, to that track; the answer to an earlier
// refusal no longer applies (a send cut off from here on comes back as interrupted).
[[nodiscard]] BuildItem sendingRow(BuildItem row, const QString &track);
// The row as a send leaves it: sent, dated now to the second, with the version code and title
// Play gave; or failed with the text of the failure. A failure also records which refusal it
// was and Google's own words, and forgets those of an earlier one.
[[nodiscard]] BuildItem sentRow(BuildItem row, const Sent &sent);
[[nodiscard]] BuildItem failedRow(BuildItem row, const QString &failure);
[[nodiscard]] BuildItem failedRow(BuildItem row, const std::exception &failure);

// A dry run's row of its own, made from the row it checks: a new id, dated now, to the track
// asked, marked as sending (it is shown while the dry run goes, never written before its end).
[[nodiscard]] BuildItem dryRunRow(BuildItem row, const QString &track);
// The dry run's row as it ends: validated, with the version code Play gave; or validated with
// what Play (or the pre-flight, or the network) said against it as its detail and refusal.
[[nodiscard]] BuildItem validatedRow(BuildItem row, const Sent &sent);
[[nodiscard]] BuildItem validatedRow(BuildItem row, const std::exception &failure);
// What the row of a dry run says when Play accepted it.
[[nodiscard]] QString validatedText();

// The refusal a failure stands for, when the row can do something about it.
[[nodiscard]] std::optional<Refusal> refusalOf(const std::exception &failure);
[[nodiscard]] Action actionFor(const BuildItem &row);
// Whether a send of the row could end otherwise than its last one: not for a row refused for a
// version code Play already has.
[[nodiscard]] bool canSendAgain(const BuildItem &row);
// A sent row whose changes were committed without being sent for review: they wait in the
// Play Console until someone sends them.
[[nodiscard]] bool isHeldForReview(const BuildItem &row);
// Whether "Vérifier sur Google Play" makes sense (RowOperation::verify): a failed row, a send's
// or a move's, with a version code, cut off (Refusal::interrupted) or whose commit was not
// confirmed.
[[nodiscard]] bool canVerify(const BuildItem &row);
// The row once the choice of its action is remembered; unchanged for other actions.
[[nodiscard]] BuildItem withActionChoice(BuildItem row, Action action);

} // namespace SendPipeline
