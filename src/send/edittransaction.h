#pragma once

#include "error.h"
#include "playpublisher.h"
#include "refusal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

// One Play edit around the work of one operation (a send, a move of a release): the edit is
// opened, the work done in it, the edit committed with the review choice and the track read
// back in a fresh edit. On every failure or cancel before the commit the edit is deleted again,
// so nothing is left open on Play; once the commit has left, what became of it is told by the
// read-back alone, and anything short of the change asked is "not confirmed".
namespace EditTransaction {

// The edit may be committed, but nothing confirmed it: the commit's answer was lost (or the
// commit was cancelled in flight), or the track could not be read back or did not show the
// change. The row must not say done; "Vérifier sur Google Play" settles it later.
class Unconfirmed : public Error {
public:
    Unconfirmed(QString description, Refusal refusal, qint64 versionCode,
                QString googleMessage = {})
        : Error(std::move(description))
        , m_refusal(refusal)
        , m_versionCode(versionCode)
        , m_googleMessage(std::move(googleMessage)) {}

    [[nodiscard]] Refusal refusal() const { return m_refusal; }
    // The version code the change was about: the one to look for on the track.
    [[nodiscard]] qint64 versionCode() const { return m_versionCode; }
    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }

private:
    Refusal m_refusal;
    qint64 m_versionCode;
    QString m_googleMessage;
};

// The open edit, as the work sees it.
struct Edit {
    PlayPublisher play;
    QString packageName;
    QString id;
    // Shows the progress text of the step that starts (a retry's wait shows its own, then this
    // one again).
    std::function<void(const QString &)> say;
};

// What one operation does inside its edit, and how the read-back recognises it.
class Work {
public:
    virtual ~Work() = default;
    // The changes, in the open edit. A throw abandons the edit: it is deleted, nothing is
    // committed, and the throw goes on to the caller.
    [[nodiscard]] virtual QCoro::Task<void> inEdit(Edit edit) = 0;
    // Known once inEdit is over: the track to read back, the version code the row looks for.
    [[nodiscard]] virtual QString track() const = 0;
    [[nodiscard]] virtual qint64 versionCode() const = 0;
    // Whether the track read back shows exactly the change asked.
    [[nodiscard]] virtual bool isDone(const QList<TrackRelease> &track) const = 0;
    // After "Google Play a accepté la validation, mais ": what the track does not show and what
    // to do ("la version 42 n'apparaît pas sur le canal Production. Vérifie…").
    [[nodiscard]] virtual QString notShownText() const = 0;
    // What to do when the track could not be read back.
    [[nodiscard]] virtual QString unreadableAdvice() const = 0;
};

struct Options {
    QString packageName;
    // How the commit asks for review: Play refuses one form or the other depending on the app.
    bool changesNotSentForReview = false;
    // Read the track back after the commit (a send asked for by older code may do without).
    bool readBack = true;
    // A dry run: the edit is checked by Play (edits.validate) in place of the commit, then
    // deleted whatever Play said; nothing is committed and nothing read back.
    bool validateOnly = false;
    std::function<void(const QString &)> progress;
};

// Runs the work in one edit. Returns the track as read back (empty without read-back or for a
// dry run). Throws the work's and the publisher's errors (for a dry run, Play's refusal of the
// validation), Http::Cancelled for a cancel before the commit (the edit deleted), and
// Unconfirmed once the commit has left.
[[nodiscard]] QCoro::Task<QList<TrackRelease>> run(PlayPublisher play, Options options, Work &work);

// Throws Http::Cancelled when the publisher's cancel was asked: between steps that do not go
// through the network (a hash, a question to the user).
void throwIfCancelled(const PlayPublisher &play);

} // namespace EditTransaction
