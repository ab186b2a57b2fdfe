#pragma once

#include "builditem.h"
#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QUuid>
#include <QVariantList>
#include <memory>
#include <optional>

class BuildListModel;
namespace Http {
class CancelToken;
}
namespace TrackMoves {
struct Move;
}

// The tracks panel of one app: what each of its tracks serves on Play, read on demand, and the
// moves of its releases (rollout, complete, halt, resume, promote), each confirmed in the
// window before it starts. A move made is a row of its own at the top of the history.
class TracksController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString packageName READ packageName NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    // True while the tracks are being read.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // One map per track: track (raw), label, releases (each: versionCode, versionCodes (text),
    // name, status, statusText, percent, canRaise, canComplete, canHalt, canResume).
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    // The raw names of the app's tracks, for "Promouvoir vers…", and their labels in the same
    // order (PlayTrack::label), which is what the window shows.
    Q_PROPERTY(QStringList trackNames READ trackNames NOTIFY changed)
    Q_PROPERTY(QStringList trackLabels READ trackLabels NOTIFY changed)
    // "Lu à 09:41:07", empty before the first read.
    Q_PROPERTY(QString readTimeText READ readTimeText NOTIFY changed)
    // The last failure (reading or a move), in French; Google's own words beside it.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString googleMessage READ googleMessage NOTIFY changed)
    // True while a move runs; its progress text, then what it did.
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY changed)
    Q_PROPERTY(QString moveText READ moveText NOTIFY changed)
    // The last move failed and may be tried again (the review choice Play asked for is now
    // remembered).
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

public:
    explicit TracksController(BuildListModel &items, QObject *parent = nullptr);
    ~TracksController() override;

    [[nodiscard]] QString packageName() const { return m_package; }
    [[nodiscard]] bool isOpen() const { return !m_package.isEmpty(); }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QVariantList tracks() const;
    [[nodiscard]] QStringList trackNames() const;
    [[nodiscard]] QStringList trackLabels() const;
    // The first of the app's tracks (trackNames) the version can be promoted to as the tracks
    // were last read; empty when there is none.
    Q_INVOKABLE [[nodiscard]] QString promotionTarget(qint64 versionCode) const;
    [[nodiscard]] QString readTimeText() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString googleMessage() const { return m_googleMessage; }
    [[nodiscard]] bool isMoving() const { return m_moving; }
    [[nodiscard]] QString moveText() const { return m_moveText; }
    [[nodiscard]] bool canRetry() const { return m_canRetry; }

    // Opens the panel for the app and reads its tracks.
    Q_INVOKABLE void open(const QString &packageName);
    Q_INVOKABLE void close();
    // "Actualiser": reads the tracks again. Nothing while a read or a move runs.
    Q_INVOKABLE void refresh();
    // A move as the panel names it: kind "rollout", "complete", "halt", "resume" or "promote";
    // percent the new share (rollout) or the promotion's; priority -1 for none.
    // What it will change, in French, announced for the confirmation
    // (TrackMoves::announcementOf).
    Q_INVOKABLE [[nodiscard]] QString summary(const QString &kind, const QString &track,
                                              double percent, qint64 versionCode,
                                              const QString &notes, int priority) const;
    // What is wrong with it, in French; empty when it can be confirmed.
    Q_INVOKABLE [[nodiscard]] QString problem(const QString &kind, const QString &track,
                                              double percent, qint64 versionCode,
                                              const QString &notes, int priority) const;
    // Makes the confirmed move; returns at once.
    Q_INVOKABLE void move(const QString &kind, const QString &track, double percent,
                          qint64 versionCode, const QString &notes, int priority);
    // The last move again, after a failure.
    Q_INVOKABLE void retry();
    // "Annuler" on the row of the move that runs, or in the panel: see SendController::cancel.
    Q_INVOKABLE void cancel(const QString &rowId);
    Q_INVOKABLE void cancelMove();
    // "Assigner au canal" of a row Play refused for a version code it already has: opens the
    // panel of its app and, once its tracks are read, asks to confirm the promotion of that
    // version code to the row's track (the confirmation then knows whether it is there already).
    Q_INVOKABLE void askAssign(const QString &rowId);
    // Whether a row offers "Assigner au canal".
    [[nodiscard]] static bool canAssign(const BuildItem &row);

    // The names of the tracks Play holds for the app, as last read while the program runs (by
    // the panel or for the track choice), in Play's order; empty before any read.
    [[nodiscard]] QStringList knownTrackNames(const QString &packageName) const;
    // Reads the app's tracks for the track choice, once per app while the program runs: nothing
    // when they are known or being read. A failed read is tried again at the next call.
    Q_INVOKABLE void learnTracks(const QString &packageName);
    // What is wrong with sending to the track, in French, when the app's tracks are known and
    // Play holds no track of that name for it; nothing otherwise (Play's answer then tells).
    [[nodiscard]] std::optional<QString> unknownTrackProblem(const QString &packageName,
                                                             const QString &track) const;

Q_SIGNALS:
    void changed();
    // A move's row was added to the list: it is to be saved.
    void listChanged();
    void signInRevoked();
    // The panel is to ask the user to confirm this move.
    void confirmationRequested(const QString &kind, const QString &track, double percent,
                               qint64 versionCode);
    // The tracks known for the app changed (knownTrackNames).
    void knownTracksChanged(const QString &packageName);

private:
    QCoro::Task<> read(QString package);
    QCoro::Task<> run(TrackMoves::Move move);
    void askPendingAssign();
    QCoro::Task<> learn(QString package);
    void know(const QString &package, const QList<AppTrack> &tracks);

    BuildListModel &m_items;
    QString m_package;
    QList<AppTrack> m_tracks;
    QDateTime m_readAt;
    bool m_loading = false;
    bool m_moving = false;
    QString m_error;
    QString m_googleMessage;
    QString m_moveText;
    std::unique_ptr<TrackMoves::Move> m_lastMove;
    bool m_canRetry = false;
    // The running move's row and its cancel.
    QUuid m_moveRow;
    std::shared_ptr<Http::CancelToken> m_cancel;
    // The confirmation "Assigner au canal" asks for once the tracks are read.
    struct Confirmation {
        QString kind;
        QString track;
        double percent = 100;
        qint64 versionCode = 0;
    };
    std::optional<Confirmation> m_pendingAssign;
    // Each read counts: an answer for an app the panel left is dropped.
    quint64 m_generation = 0;
    // The names of each app's tracks as last read, and the apps being read for the choice.
    QHash<QString, QStringList> m_knownTracks;
    QSet<QString> m_learning;
};
