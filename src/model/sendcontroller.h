#pragma once

#include "builditem.h"
#include "playtrack.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QUuid>
#include <memory>

namespace Http {
class CancelToken;
}
namespace SendPipeline {
struct Options;
}
class AccountController;
class BuildListModel;
class PreflightController;
class TracksController;

// Sends rows of the build list to Play, each as one row operation (RowOperation): token, edit,
// title, upload, track, commit, read-back; cancellable from its row. The row is marked uploading, and that is saved, before any work
// starts, so that a send cut off by a quit or a crash comes back at the next start as failed
// "Envoi interrompu" rather than as ready.
class SendController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // The track "Envoyer" sends to (the track's API name).
    Q_PROPERTY(QString selectedTrack READ selectedTrackRaw WRITE setSelectedTrackRaw NOTIFY
                   selectedTrackChanged)
    // The longest release notes Play takes, in characters.
    Q_PROPERTY(int maxReleaseNotesLength READ maxReleaseNotesLength CONSTANT)
    // The longest release name Play takes, in characters.
    Q_PROPERTY(int maxReleaseNameLength READ maxReleaseNameLength CONSTANT)

public:
    // Sends only while the account is signed in.
    SendController(BuildListModel &items, const AccountController &account,
                   QObject *parent = nullptr);
    // Asked to confirm a send's pre-flight warnings before its upload; without it, the send goes
    // on after them.
    void setPreflight(PreflightController *preflight) { m_preflight = preflight; }
    // Where the tracks Play holds for each app are known: a send or a dry run to a track the
    // row's app does not have ends at once, saying which tracks it has.
    void setTracks(const TracksController *tracks) { m_tracks = tracks; }

    // True while at least one send runs.
    [[nodiscard]] bool isSending() const { return !m_running.isEmpty(); }
    // True while the row is being sent or its track looked at: nothing else may change it.
    [[nodiscard]] bool isBusy(const QUuid &id) const {
        return m_running.contains(id) || m_verifying.contains(id);
    }

    [[nodiscard]] PlayTrack selectedTrack() const { return m_selectedTrack; }
    void setSelectedTrack(PlayTrack track);

    // "Envoyer": the row with this id to the selected track, when signed in.
    Q_INVOKABLE void send(const QString &id);
    // A row's answer to Play's refusal, "Vérifier sur Google Play" and the release choices, by
    // the row's id as the window knows it (see below); ignored when signed out.
    Q_INVOKABLE void runAction(const QString &id);
    Q_INVOKABLE void verify(const QString &id);
    // "Annuler": the row's send stops; before the commit nothing is committed and the row reads
    // "Envoi annulé", after it the row offers "Vérifier sur Google Play".
    Q_INVOKABLE void cancel(const QString &id);
    Q_INVOKABLE bool setReleaseChoices(const QString &id, const QString &notes,
                                       double rolloutPercent);
    // "Vérifier sans publier": the row's whole send to the selected track, Play's own checks in
    // place of the commit, then the edit deleted. The row is busy meanwhile and left as it was;
    // what Play said comes as a row of its own at the top (status validated).
    Q_INVOKABLE void validate(const QString &id);
    // Whether the row offers "Vérifier sans publier": a bundle's row (not a move's, not a dry
    // run's) that is not busy.
    Q_INVOKABLE [[nodiscard]] bool canValidate(const QString &id) const;
    [[nodiscard]] static int maxReleaseNotesLength();
    // The row's progress text while the send waits for the user's answer to a dialog.
    [[nodiscard]] static QString waitingText();
    // The notes' length as Play counts it (ReleaseRules::notesLength).
    Q_INVOKABLE [[nodiscard]] static int releaseNotesLength(const QString &notes);

    // The release dialog's notes per language and name.
    // The row's notes in its app's other languages (language -> text) and its release name, as
    // the dialog shows them.
    Q_INVOKABLE [[nodiscard]] QVariantMap releaseNotesByLanguage(const QString &id) const;
    Q_INVOKABLE [[nodiscard]] QString releaseName(const QString &id) const;
    // Reads the listing languages of the row's app on Play, in an edit of its own, without
    // waiting: listingLanguagesRead(id, languages, error) follows, the default language first, or
    // no languages and a French text saying why.
    Q_INVOKABLE void readListingLanguages(const QString &id);
    // All the release choices of the row's next send: the default language's notes, the others'
    // by language (empty ones dropped), the name (empty: none) and the rollout. False, and nothing
    // changed, for choices the release rules refuse, a row being sent or already sent.
    Q_INVOKABLE bool setRelease(const QString &id, const QString &notes,
                                const QVariantMap &notesByLanguage, const QString &name,
                                double rolloutPercent);
    [[nodiscard]] static int maxReleaseNameLength();
    // The name's length as Play counts it, trimmed.
    Q_INVOKABLE [[nodiscard]] static int releaseNameLength(const QString &name);

    // "Envoyer" in C++: the row to the selected track, when signed in.
    void send(const QUuid &id);
    // Starts sending the row with this id to the track; returns at once. The pipeline reads
    // the package, the file and the track from the row as it is now only.
    void send(const QUuid &id, PlayTrack track);
    // The answer to a refusal of Play the row offers (SendPipeline::actionFor): the choice is
    // remembered on the row and the row sent again to its track, or the track is looked at.
    void runAction(const QUuid &id);
    // "Vérifier sur Google Play": looks for the row's version code on its track. Found, the row
    // becomes sent; not found, it stays failed and says it can be sent again. Returns at once.
    void verify(const QUuid &id);
    // The release notes (empty: none) and rollout percent (100: everyone) of the row's next
    // send. False, and nothing changed, for notes over Play's length, a rollout outside
    // (0, 100], a row being sent or already sent.
    bool setReleaseChoices(const QUuid &id, const QString &notes, double rolloutPercent);
    // The dry run of the row to the track; returns at once.
    void validate(const QUuid &id, PlayTrack track);

Q_SIGNALS:
    void isSendingChanged();
    void selectedTrackChanged();
    // A row changed; the list is to be saved.
    void listChanged();
    void progressChanged();
    // Google no longer honours the stored sign-in (expired or revoked): the account is to be
    // signed out, so that the window offers to sign in again.
    void signInRevoked();
    // The answer to readListingLanguages().
    void listingLanguagesRead(const QString &id, const QStringList &languages,
                              const QString &error);

private:
    [[nodiscard]] QString selectedTrackRaw() const { return m_selectedTrack.apiName(); }
    void setSelectedTrackRaw(const QString &raw);
    void setProgress(const QUuid &id, const std::optional<QString> &text);
    QCoro::Task<> run(BuildItem snapshot, SendPipeline::Options options);
    QCoro::Task<> runVerify(BuildItem snapshot);
    QCoro::Task<> runListingLanguages(QString id, QString packageName);
    QCoro::Task<> runValidate(BuildItem source, BuildItem dryRun, SendPipeline::Options options);
    // The track the row's app does not have, in French, when known (setTracks).
    [[nodiscard]] std::optional<QString> trackProblem(const BuildItem &row,
                                                      const PlayTrack &track) const;

    BuildListModel &m_items;
    const AccountController &m_account;
    PlayTrack m_selectedTrack = PlayTrack::internalTest;
    PreflightController *m_preflight = nullptr;
    const TracksController *m_tracks = nullptr;
    QSet<QUuid> m_running;
    QHash<QUuid, std::shared_ptr<Http::CancelToken>> m_cancels;
    // Rows whose track is being looked at: not a send (quitting cuts nothing off), but the row
    // cannot be sent meanwhile.
    QSet<QUuid> m_verifying;
};
