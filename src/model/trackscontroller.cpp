#include "trackscontroller.h"

#include "buildlistmodel.h"
#include "http.h"
#include "playtrack.h"
#include "releaserules.h"
#include "rowoperation.h"
#include "trackmoves.h"

#include "uitranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

namespace {

QString percentText(double percent) {
    return QCoreApplication::translate("TracksController", "%1 %")
        .arg(UiTranslation::locale().toString(percent, 'g', 5));
}

QString statusTextOf(const TrackRelease &release) {
    const double percent =
        release.userFraction ? ReleaseRules::percentOf(*release.userFraction) : 100;
    if (release.status == QLatin1String("completed"))
        return QCoreApplication::translate("TracksController", "Disponible pour tous");
    if (release.status == QLatin1String("inProgress"))
        return QCoreApplication::translate("TracksController", "Déploiement à %1").arg(percentText(percent));
    if (release.status == QLatin1String("halted"))
        return QCoreApplication::translate("TracksController", "Suspendu à %1").arg(percentText(percent));
    if (release.status == QLatin1String("draft"))
        return QCoreApplication::translate("TracksController", "Brouillon");
    return release.status;
}

std::optional<TrackMoves::Kind> kindNamed(const QString &kind) {
    return TrackMoves::kindFromHistoryName(kind);
}

TrackMoves::Move moveOf(TrackMoves::Kind kind, const QString &package, const QString &track,
                        double percent, qint64 versionCode, const QString &notes, int priority) {
    TrackMoves::Move move;
    move.kind = kind;
    move.packageName = package;
    move.track = track;
    move.percent = percent;
    move.versionCode = versionCode;
    if (!notes.trimmed().isEmpty())
        move.notes = notes;
    if (priority >= 0)
        move.priority = priority;
    return move;
}

} // namespace

TracksController::TracksController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

TracksController::~TracksController() = default;

QVariantList TracksController::tracks() const {
    QVariantList list;
    for (const AppTrack &track : m_tracks) {
        QVariantList releases;
        for (const TrackRelease &release : track.releases) {
            QStringList codes;
            for (const qint64 code : release.versionCodes)
                codes.append(QString::number(code));
            const bool staged = ReleaseRules::isStaged(release);
            releases.append(QVariantMap{
                {QStringLiteral("versionCode"), release.versionCodes.value(0)},
                {QStringLiteral("versionCodes"), codes.join(QStringLiteral(", "))},
                {QStringLiteral("name"), release.name.value_or(QString())},
                {QStringLiteral("status"), release.status},
                {QStringLiteral("statusText"), statusTextOf(release)},
                {QStringLiteral("percent"),
                 release.userFraction ? ReleaseRules::percentOf(*release.userFraction) : 100.0},
                {QStringLiteral("canRaise"), staged},
                {QStringLiteral("canComplete"), staged},
                {QStringLiteral("canHalt"), release.status == QLatin1String("inProgress")},
                {QStringLiteral("canResume"), release.status == QLatin1String("halted")},
                {QStringLiteral("canPromote"), !release.versionCodes.isEmpty()},
            });
        }
        list.append(QVariantMap{{QStringLiteral("track"), track.track},
                                {QStringLiteral("label"), PlayTrack::label(track.track)},
                                {QStringLiteral("releases"), releases}});
    }
    return list;
}

QStringList TracksController::trackNames() const {
    QStringList names;
    for (const AppTrack &track : m_tracks)
        names.append(track.track);
    if (names.isEmpty()) {
        for (const PlayTrack track : PlayTrack::all())
            names.append(track.apiName());
    }
    return names;
}

QStringList TracksController::trackLabels() const {
    QStringList labels;
    for (const QString &name : trackNames())
        labels.append(PlayTrack::label(name));
    return labels;
}

QString TracksController::promotionTarget(qint64 versionCode) const {
    for (const QString &name : trackNames()) {
        if (problem(TrackMoves::historyName(TrackMoves::Kind::promote), name, 100, versionCode,
                    QString(), -1)
                .isEmpty())
            return name;
    }
    return {};
}

QString TracksController::readTimeText() const {
    if (!m_readAt.isValid())
        return {};
    return tr("Lu à %1").arg(m_readAt.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
}

void TracksController::open(const QString &packageName) {
    if (packageName.isEmpty())
        return;
    if (packageName != m_package) {
        m_package = packageName;
        m_tracks.clear();
        m_readAt = {};
        m_moveText.clear();
        m_canRetry = false;
    }
    m_error.clear();
    m_googleMessage.clear();
    Q_EMIT changed();
    refresh();
}

void TracksController::close() {
    m_pendingAssign.reset();
    m_package.clear();
    m_tracks.clear();
    m_readAt = {};
    m_error.clear();
    m_googleMessage.clear();
    m_moveText.clear();
    m_canRetry = false;
    ++m_generation;
    m_loading = false;
    Q_EMIT changed();
}

void TracksController::refresh() {
    if (m_package.isEmpty() || m_moving)
        return;
    read(m_package);
}

QCoro::Task<> TracksController::read(QString package) {
    QPointer<TracksController> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    std::optional<QList<AppTrack>> tracks;
    QString error;
    QString google;
    bool revoked = false;
    try {
        auto asking = RowOperation::tokenSource()();
        const QString token = co_await asking;
        const PlayPublisher publisher(token);
        auto reading = publisher.listTracks(package);
        tracks = co_await reading;
    } catch (const std::exception &e) {
        error = describe(e);
        google = TrackMoves::googleMessageOf(e);
        revoked = RowOperation::isSignInRevoked(e);
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (tracks) {
        know(package, *tracks);
        m_tracks = *tracks;
        m_readAt = QDateTime::currentDateTimeUtc();
        m_error.clear();
        m_googleMessage.clear();
    } else {
        // The failure's text says what happened and what to do, with its own colon.
        m_error = tr("Les canaux n'ont pas pu être lus. %1").arg(error);
        m_googleMessage = google == error ? QString() : google;
    }
    Q_EMIT changed();
    // Asked after a failed read too: the confirmation then says what it can.
    askPendingAssign();
    if (revoked)
        Q_EMIT signInRevoked();
}

QString TracksController::summary(const QString &kind, const QString &track, double percent,
                                  qint64 versionCode, const QString &notes, int priority) const {
    const auto named = kindNamed(kind);
    if (!named)
        return {};
    QList<TrackRelease> before;
    for (const AppTrack &appTrack : m_tracks) {
        if (appTrack.track == track)
            before = appTrack.releases;
    }
    return TrackMoves::announcementOf(
        moveOf(*named, m_package, track, percent, versionCode, notes, priority), before);
}

QString TracksController::problem(const QString &kind, const QString &track, double percent,
                                  qint64 versionCode, const QString &notes, int priority) const {
    const auto named = kindNamed(kind);
    if (!named)
        return tr("Changement inconnu.");
    const TrackMoves::Move move =
        moveOf(*named, m_package, track, percent, versionCode, notes, priority);
    if (const auto problem = TrackMoves::problemOf(move))
        return *problem;
    // Checked on the tracks as last read; Play has the last word when the move is made.
    QList<TrackRelease> before;
    for (const AppTrack &appTrack : m_tracks) {
        if (appTrack.track == track)
            before = appTrack.releases;
    }
    const auto after = TrackMoves::releasesAfter(move, before, m_tracks);
    if (const auto *text = std::get_if<QString>(&after))
        return *text;
    return {};
}

void TracksController::move(const QString &kind, const QString &track, double percent,
                            qint64 versionCode, const QString &notes, int priority) {
    const auto named = kindNamed(kind);
    if (!named || m_package.isEmpty() || m_moving)
        return;
    run(moveOf(*named, m_package, track, percent, versionCode, notes, priority));
}

void TracksController::retry() {
    if (!m_lastMove || m_moving || m_package != m_lastMove->packageName)
        return;
    run(*m_lastMove);
}

bool TracksController::canAssign(const BuildItem &row) {
    // Only Play's own copy of this very bundle may stand in for it on the track.
    return row.status == BuildItem::Status::failed && !row.move && row.versionCode && row.refusal &&
           row.refusal->kind() == Refusal::versionCodeUsed && row.sameBundle.value_or(false) &&
           !row.track.isEmpty();
}

void TracksController::askAssign(const QString &rowId) {
    const int index = m_items.indexOf(QUuid::fromString(rowId));
    if (index < 0)
        return;
    const BuildItem row = m_items.items().at(index);
    if (!canAssign(row))
        return;
    m_pendingAssign = Confirmation{TrackMoves::historyName(TrackMoves::Kind::promote), row.track,
                                   ReleaseRules::releaseOf(row).rolloutPercent, *row.versionCode};
    open(row.packageName);
    if (!m_loading)
        askPendingAssign();
}

void TracksController::askPendingAssign() {
    if (!m_pendingAssign)
        return;
    const Confirmation asked = *std::exchange(m_pendingAssign, std::nullopt);
    Q_EMIT confirmationRequested(asked.kind, asked.track, asked.percent, asked.versionCode);
}

void TracksController::cancel(const QString &rowId) {
    if (m_cancel && QUuid::fromString(rowId) == m_moveRow)
        m_cancel->cancel();
}

void TracksController::cancelMove() {
    if (m_cancel)
        m_cancel->cancel();
}

QCoro::Task<> TracksController::run(TrackMoves::Move move) {
    QPointer<TracksController> self(this);
    m_lastMove = std::make_unique<TrackMoves::Move>(move);
    m_moving = true;
    m_canRetry = false;
    m_error.clear();
    m_googleMessage.clear();
    m_moveText = tr("Préparation…");
    auto cancel = std::make_shared<Http::CancelToken>();
    m_cancel = cancel;
    m_moveRow = {};
    Q_EMIT changed();

    // The move's row goes to the top of the list before the first request, and is saved each
    // time it changes; its progress shows on it.
    RowOperation::Hooks hooks;
    hooks.write = [self](const BuildItem &row) {
        if (!self)
            return;
        const int index = self->m_items.indexOf(row.id);
        if (index >= 0) {
            self->m_items.replace(index, row);
        } else {
            self->m_moveRow = row.id;
            self->m_items.insertAtFront(row);
        }
        self->m_items.setProgress(row.id, self->m_moveText);
        Q_EMIT self->listChanged();
    };
    hooks.progress = [self](const QString &text) {
        if (!self)
            return;
        self->m_moveText = text;
        if (!self->m_moveRow.isNull())
            self->m_items.setProgress(self->m_moveRow, text);
        Q_EMIT self->changed();
    };
    auto moving = RowOperation::move(RowOperation::tokenSource(), move, m_items.items(), cancel,
                                     hooks);
    const RowOperation::Outcome outcome = co_await moving;
    if (!self)
        co_return;
    m_moving = false;
    m_cancel.reset();
    if (!m_moveRow.isNull())
        m_items.setProgress(m_moveRow, std::nullopt);
    m_moveRow = {};
    if (outcome.end == RowOperation::End::failed) {
        m_error = outcome.error;
        m_googleMessage = outcome.googleMessage;
        const auto refusal = outcome.row.refusal;
        m_canRetry = outcome.keep && refusal &&
                     (refusal->kind() == Refusal::reviewNotAutomatic ||
                      refusal->kind() == Refusal::reviewIsAutomatic);
    }
    m_moveText = outcome.end == RowOperation::End::done
                     ? tr("Fait. %1").arg(outcome.row.detail.value_or(QString()))
                     : QString();
    if (outcome.keep) {
        const int index = m_items.indexOf(outcome.row.id);
        if (index >= 0)
            m_items.replace(index, outcome.row);
        // The send's row says what its release is now ("Production · 50 %").
        if (outcome.movedSend) {
            const int sent = m_items.indexOf(outcome.movedSend->id);
            if (sent >= 0)
                m_items.replace(sent, *outcome.movedSend);
        }
        Q_EMIT listChanged();
    }
    Q_EMIT changed();
    if (outcome.signInRevoked)
        Q_EMIT signInRevoked();
    else if (outcome.end == RowOperation::End::done && m_package == move.packageName)
        refresh(); // what the tracks serve now; a failure stays shown until "Actualiser"
}

QStringList TracksController::knownTrackNames(const QString &packageName) const {
    return m_knownTracks.value(packageName);
}

void TracksController::know(const QString &package, const QList<AppTrack> &tracks) {
    QStringList names;
    for (const AppTrack &track : tracks)
        names.append(track.track);
    if (names.isEmpty() || m_knownTracks.value(package) == names)
        return;
    m_knownTracks.insert(package, names);
    Q_EMIT knownTracksChanged(package);
}

void TracksController::learnTracks(const QString &packageName) {
    // The panel's read of the same app, in flight, tells the choice as well.
    const bool panelReads = m_loading && packageName == m_package;
    if (packageName.isEmpty() || m_knownTracks.contains(packageName) ||
        m_learning.contains(packageName) || panelReads)
        return;
    learn(packageName);
}

QCoro::Task<> TracksController::learn(QString package) {
    QPointer<TracksController> self(this);
    m_learning.insert(package);
    std::optional<QList<AppTrack>> tracks;
    try {
        auto asking = RowOperation::tokenSource()();
        const QString token = co_await asking;
        const PlayPublisher publisher(token);
        auto reading = publisher.listTracks(package);
        tracks = co_await reading;
    } catch (const std::exception &) {
        // The choice keeps the standard tracks; the panel says what went wrong when opened.
        tracks.reset();
    }
    if (!self)
        co_return;
    m_learning.remove(package);
    if (tracks)
        know(package, *tracks);
}

std::optional<QString> TracksController::unknownTrackProblem(const QString &packageName,
                                                             const QString &track) const {
    const QStringList known = m_knownTracks.value(packageName);
    if (known.isEmpty() || known.contains(track))
        return std::nullopt;
    QStringList labels;
    for (const QString &name : known)
        labels.append(PlayTrack::label(name));
    return tr("Google Play n'a pas de canal « %1 » pour %2 : choisis l'un de ses "
                          "canaux (%3).")
        .arg(PlayTrack::label(track), packageName, labels.join(QStringLiteral(", ")));
}
