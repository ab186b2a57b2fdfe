#pragma once

#include "builditem.h"
#include "bundledetails.h"
#include "error.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The steps of one send to Play with an access token already obtained: edit, store title,
// upload, track, commit, and the read-back that confirms it. The window's send controller and
// `vantrove-cli send` both go through here, so that both show the same progress texts and leave
// the same row behind.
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
    // version code.
    bool confirmOnTrack = false;
    // The bundle's own version code (the manifest's), named in a "version code already used"
    // refusal when Google's message does not say it.
    std::optional<qint64> knownVersionCode;
    // The package's last bundle sent from the history (Preflight::lastSentOf), which the
    // pre-flight's warnings compare with.
    std::optional<BuildItem> lastSent;
};

struct Sent {
    qint64 versionCode = 0;
    // The store title, when Play gave one; a send does not fail for want of it.
    std::optional<QString> appName;
    // What the pre-flight read from the bundle; sentRow() keeps what the next check compares.
    std::optional<BundleDetails> details;
};

// The edit may be committed, but nothing confirmed it: the commit's answer was lost, or the
// track could not be read back or did not show the version code. The row must not say sent;
// "Vérifier sur Google Play" settles it later.
class Unconfirmed : public Error {
public:
    Unconfirmed(QString description, Refusal refusal, qint64 versionCode,
                QString googleMessage = {})
        : Error(std::move(description))
        , m_refusal(refusal)
        , m_versionCode(versionCode)
        , m_googleMessage(std::move(googleMessage)) {}

    [[nodiscard]] Refusal refusal() const { return m_refusal; }
    // The version code Play gave the uploaded bundle: the one to look for on the track.
    [[nodiscard]] qint64 versionCode() const { return m_versionCode; }
    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }

private:
    Refusal m_refusal;
    qint64 m_versionCode;
    QString m_googleMessage;
};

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
// and the HTTP client's errors, the inspection's, Preflight::Refused and Declined, and
// Unconfirmed; the observer's callbacks may be empty.
[[nodiscard]] QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer,
                                        Options options);
// The same without read-back, with the release notes and rollout of `release` and the commit
// sent for review as Play does by default.
[[nodiscard]] QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer,
                                        ReleaseOptions release = {});

// A send of the row as its choices ask (ReleaseRules::releaseOf, the review choice), read back
// on the track.
[[nodiscard]] Options optionsOf(const BuildItem &row);

// "Vérifier sur Google Play": whether the row's track holds the row's version code now (in an
// edit of its own, deleted again). Throws as publish() does.
[[nodiscard]] QCoro::Task<bool> isOnTrack(QString token, BuildItem row);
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

// The refusal a failure stands for, when the row can do something about it.
[[nodiscard]] std::optional<Refusal> refusalOf(const std::exception &failure);
[[nodiscard]] Action actionFor(const BuildItem &row);
// Whether a send of the row could end otherwise than its last one: not for a row refused for a
// version code Play already has.
[[nodiscard]] bool canSendAgain(const BuildItem &row);
// A sent row whose changes were committed without being sent for review: they wait in the
// Play Console until someone sends them.
[[nodiscard]] bool isHeldForReview(const BuildItem &row);
// Whether "Vérifier sur Google Play" makes sense: a failed row with a version code, cut off
// (Refusal::interrupted) or whose commit was not confirmed.
[[nodiscard]] bool canVerify(const BuildItem &row);
// The row once the choice of its action is remembered; unchanged for other actions.
[[nodiscard]] BuildItem withActionChoice(BuildItem row, Action action);

} // namespace SendPipeline
