#include "trackscontroller.h"

#include "buildlistmodel.h"
#include "googleauth.h"
#include "playtrack.h"
#include "releaserules.h"
#include "sendpipeline.h"
#include "trackmoves.h"

#include <QLocale>
#include <QPointer>

namespace {

QString percentText(double percent) {
    return QLocale(QLocale::French, QLocale::France).toString(percent, 'g', 5) +
           QStringLiteral(" %");
}

QString statusTextOf(const TrackRelease &release) {
    const double percent =
        release.userFraction ? ReleaseRules::percentOf(*release.userFraction) : 100;
    if (release.status == QLatin1String("completed"))
        return QStringLiteral("Disponible pour tous");
    if (release.status == QLatin1String("inProgress"))
        return QStringLiteral("Déploiement à %1").arg(percentText(percent));
    if (release.status == QLatin1String("halted"))
        return QStringLiteral("Suspendu à %1").arg(percentText(percent));
    if (release.status == QLatin1String("draft"))
        return QStringLiteral("Brouillon");
    return release.status;
}

std::optional<TrackMoves::Kind> kindNamed(const QString &kind) {
    return TrackMoves::kindFromRawValue(kind);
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

bool isRevoked(const std::exception &failure) {
    const auto *auth = dynamic_cast<const GoogleAuthError *>(&failure);
    return auth && auth->kind() == GoogleAuthError::Kind::grantRevoked;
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
        for (const PlayTrack track : PlayTrack::allCases())
            names.append(track.rawValue());
    }
    return names;
}

QString TracksController::readTimeText() const {
    if (!m_readAt.isValid())
        return {};
    return QStringLiteral("Lu à ") + m_readAt.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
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
        auto asking = GoogleAuth::shared().accessToken();
        const QString token = co_await asking;
        const PlayPublisher publisher(token);
        auto reading = publisher.listTracks(package);
        tracks = co_await reading;
    } catch (const std::exception &e) {
        error = describe(e);
        google = TrackMoves::googleMessageOf(e);
        revoked = isRevoked(e);
    }
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (tracks) {
        m_tracks = *tracks;
        m_readAt = QDateTime::currentDateTimeUtc();
        m_error.clear();
        m_googleMessage.clear();
    } else {
        m_error = QStringLiteral("Lecture des canaux impossible : ") + error;
        m_googleMessage = google == error ? QString() : google;
    }
    Q_EMIT changed();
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
    return TrackMoves::summaryOf(
        moveOf(*named, m_package, track, percent, versionCode, notes, priority), before);
}

QString TracksController::problem(const QString &kind, const QString &track, double percent,
                                  qint64 versionCode, const QString &notes, int priority) const {
    const auto named = kindNamed(kind);
    if (!named)
        return QStringLiteral("Changement inconnu.");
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
    open(row.packageName);
    Q_EMIT confirmationRequested(TrackMoves::rawValue(TrackMoves::Kind::promote), row.track,
                                 ReleaseRules::releaseOf(row).rolloutPercent, *row.versionCode);
}

QCoro::Task<> TracksController::run(TrackMoves::Move move) {
    QPointer<TracksController> self(this);
    m_lastMove = std::make_unique<TrackMoves::Move>(move);
    m_moving = true;
    m_canRetry = false;
    m_error.clear();
    m_googleMessage.clear();
    m_moveText = QStringLiteral("Préparation…");
    Q_EMIT changed();

    QList<TrackRelease> before;
    std::optional<BuildItem> row;
    bool revoked = false;
    try {
        auto asking = GoogleAuth::shared().accessToken();
        const QString token = co_await asking;
        if (!self)
            co_return;
        // The commit asks for review as the app's history last answered Play.
        move.changesNotSentForReview =
            TrackMoves::reviewChoiceOf(m_items.items(), move.packageName);
        TrackMoves::Observer observer;
        observer.progress = [self](const QString &text) {
            if (self) {
                self->m_moveText = text;
                Q_EMIT self->changed();
            }
        };
        observer.trackRead = [&before](const QList<TrackRelease> &read) { before = read; };
        auto moving = TrackMoves::apply(token, move, observer);
        co_await moving;
        row = TrackMoves::doneRow(move, before);
    } catch (const std::exception &e) {
        revoked = isRevoked(e);
        if (self) {
            m_error = TrackMoves::failureText(e, move);
            const QString google = TrackMoves::googleMessageOf(e);
            m_googleMessage = google == m_error ? QString() : google;
            // Refusals that come from Play or the track are kept in the history; a sign-in
            // that failed before anything was asked is not a move.
            if (!before.isEmpty() || dynamic_cast<const PlayPublisherError *>(&e) ||
                dynamic_cast<const SendPipeline::Unconfirmed *>(&e))
                row = TrackMoves::failedRow(move, before, e);
            const auto refusal = SendPipeline::refusalOf(e);
            m_canRetry = refusal && (refusal->kind() == Refusal::reviewNotAutomatic ||
                                     refusal->kind() == Refusal::reviewIsAutomatic);
        }
    }
    if (!self)
        co_return;
    m_moving = false;
    if (row) {
        if (row->status == BuildItem::Status::sent)
            m_moveText = QStringLiteral("Fait : ") + row->detail.value_or(QString());
        else
            m_moveText.clear();
        m_items.insertAtFront(*row);
        Q_EMIT listChanged();
    } else {
        m_moveText.clear();
    }
    Q_EMIT changed();
    if (revoked)
        Q_EMIT signInRevoked();
    else if (row && row->status == BuildItem::Status::sent && m_package == move.packageName)
        refresh(); // what the tracks serve now; a failure stays shown until "Actualiser"
}
