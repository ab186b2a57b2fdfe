#include "trackmoves.h"

#include "edittransaction.h"
#include "playtrack.h"
#include "releaserules.h"
#include "sendpipeline.h"
#include "uitranslation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QUuid>
#include <cmath>
#include <memory>

namespace TrackMoves {

namespace {

const QString completed = QStringLiteral("completed");
const QString inProgress = QStringLiteral("inProgress");
const QString halted = QStringLiteral("halted");
const QString draft = QStringLiteral("draft");

QString percentText(double percent) {
    return QCoreApplication::translate("TrackMoves", "%1 %")
        .arg(UiTranslation::locale().toString(percent, 'g', 5));
}

QString codesText(const QList<qint64> &codes) {
    QStringList texts;
    for (const qint64 code : codes)
        texts.append(QString::number(code));
    return texts.join(QStringLiteral(", "));
}

// The staged release of a track (at most one: inProgress or halted).
const TrackRelease *stagedOf(const QList<TrackRelease> &releases) {
    for (const TrackRelease &release : releases) {
        if (ReleaseRules::isStaged(release))
            return &release;
    }
    return nullptr;
}

double percentOfRelease(const TrackRelease &release) {
    return release.userFraction ? ReleaseRules::percentOf(*release.userFraction) : 100;
}

bool samePercent(double a, double b) {
    return std::round(a * 100) == std::round(b * 100);
}

// What a promotion carries besides its version and track: " à 20 %, priorité de mise à jour
// 3, avec des notes de version", or nothing.
QString promotionDetails(const Move &move) {
    QString text;
    if (ReleaseRules::rolloutOf(move.percent))
        text += QCoreApplication::translate("TrackMoves", " à %1").arg(percentText(move.percent));
    if (move.priority)
        text += QCoreApplication::translate("TrackMoves", ", priorité de mise à jour %1")
                    .arg(*move.priority);
    if (move.notes && ReleaseRules::notesOf(*move.notes))
        text += QCoreApplication::translate("TrackMoves", ", avec des notes de version");
    return text;
}

} // namespace

QString historyName(Kind kind) {
    switch (kind) {
    case Kind::rollout:
        return QStringLiteral("rollout");
    case Kind::complete:
        return QStringLiteral("complete");
    case Kind::halt:
        return QStringLiteral("halt");
    case Kind::resume:
        return QStringLiteral("resume");
    case Kind::promote:
        return QStringLiteral("promote");
    }
    return {};
}

std::optional<Kind> kindFromHistoryName(const QString &raw) {
    for (const Kind kind :
         {Kind::rollout, Kind::complete, Kind::halt, Kind::resume, Kind::promote}) {
        if (historyName(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<QString> problemOf(const Move &move) {
    if (move.packageName.isEmpty())
        return QCoreApplication::translate("TrackMoves", "Le nom du paquet manque.");
    if (move.track.isEmpty())
        return QCoreApplication::translate("TrackMoves", "Le canal manque.");
    if (move.kind == Kind::rollout) {
        if (const auto problem = ReleaseRules::rolloutProblem(move.percent))
            return QCoreApplication::translate("TrackMoves", "Déploiement invalide : ") + *problem;
    }
    if (move.kind != Kind::promote)
        return std::nullopt;
    if (move.versionCode <= 0)
        return QCoreApplication::translate("TrackMoves", "Le code de version à promouvoir manque.");
    if (const auto problem = ReleaseRules::rolloutProblem(move.percent))
        return QCoreApplication::translate("TrackMoves", "Déploiement invalide : ") + *problem;
    if (ReleaseRules::rolloutOf(move.percent)) {
        if (const auto problem = ReleaseRules::rolloutTrackProblem(move.track))
            return problem;
    }
    if (move.priority) {
        if (const auto problem = ReleaseRules::priorityProblem(*move.priority))
            return QCoreApplication::translate("TrackMoves", "Priorité invalide : ") + *problem;
    }
    if (move.notes) {
        if (const auto problem = ReleaseRules::notesProblem(*move.notes))
            return problem;
    }
    if (move.name) {
        if (const auto problem = ReleaseRules::nameProblem(*move.name))
            return problem;
    }
    return std::nullopt;
}

std::variant<QList<TrackRelease>, QString>
releasesAfter(const Move &move, const QList<TrackRelease> &before, const QList<AppTrack> &others) {
    const QString label = PlayTrack::label(move.track);
    QList<TrackRelease> after;

    if (move.kind == Kind::promote) {
        for (const TrackRelease &release : before) {
            if (release.versionCodes.contains(move.versionCode) && release.status != draft)
                return QCoreApplication::translate("TrackMoves",
                                                   "La version %1 est déjà sur le canal %2.")
                    .arg(move.versionCode)
                    .arg(label);
        }
        TrackRelease promoted;
        // What the release was called and told its users where it comes from, unless the move
        // says otherwise.
        for (const AppTrack &track : others) {
            if (track.track == move.track)
                continue;
            for (const TrackRelease &release : track.releases) {
                if (!release.versionCodes.contains(move.versionCode))
                    continue;
                promoted.name = release.name;
                promoted.releaseNotes = release.releaseNotes;
                promoted.inAppUpdatePriority = release.inAppUpdatePriority;
                promoted.versionCodes = release.versionCodes;
            }
        }
        if (promoted.versionCodes.isEmpty())
            promoted.versionCodes = {move.versionCode};
        if (move.priority)
            promoted.inAppUpdatePriority = move.priority;
        if (move.name && ReleaseRules::nameOf(*move.name))
            promoted.name = ReleaseRules::nameOf(*move.name);
        const std::optional<double> share = ReleaseRules::rolloutOf(move.percent);
        promoted.status = share ? inProgress : completed;
        if (share)
            promoted.userFraction = *share / 100;
        // A staged release joins the completed one, which keeps serving the others; a
        // completed one takes the place of everything the track served. Drafts stay.
        for (const TrackRelease &release : before) {
            if (release.status == draft || (share && release.status == completed &&
                                            !release.versionCodes.contains(move.versionCode)))
                after.append(release);
        }
        after.append(promoted);
        return after;
    }

    const TrackRelease *staged = stagedOf(before);
    if (!staged)
        return QCoreApplication::translate(
                   "TrackMoves", "Le canal %1 n'a pas de déploiement progressif en cours.")
            .arg(label);
    TrackRelease moved = *staged;
    const double current = percentOfRelease(*staged);
    bool completes = move.kind == Kind::complete;
    switch (move.kind) {
    case Kind::rollout:
        if (const auto problem = ReleaseRules::raiseProblem(current, move.percent))
            return *problem;
        if (!ReleaseRules::rolloutOf(move.percent)) {
            completes = true;
        } else {
            moved.status = inProgress;
            moved.userFraction = *ReleaseRules::rolloutOf(move.percent) / 100;
        }
        break;
    case Kind::halt:
        if (staged->status == halted)
            return QCoreApplication::translate("TrackMoves",
                                               "Le déploiement du canal %1 est déjà suspendu.")
                .arg(label);
        moved.status = halted;
        break;
    case Kind::resume:
        if (staged->status != halted)
            return QCoreApplication::translate("TrackMoves",
                                               "Le déploiement du canal %1 n'est pas suspendu.")
                .arg(label);
        moved.status = inProgress;
        break;
    case Kind::complete:
    case Kind::promote:
        break;
    }
    if (completes) {
        moved.status = completed;
        moved.userFraction.reset();
    }
    for (const TrackRelease &release : before) {
        if (&release == staged) {
            after.append(moved);
        } else if (!(completes && release.status == completed)) {
            // A completed release makes the earlier one retire.
            after.append(release);
        }
    }
    return after;
}

bool isDone(const Move &move, const QList<TrackRelease> &after) {
    // The release the move was about, in the status the move asked for: a draft, a halted
    // release or a status Play does not name is not a rollout, whatever else the track holds.
    const std::optional<double> share = ReleaseRules::rolloutOf(move.percent);
    for (const TrackRelease &release : after) {
        if (move.versionCode <= 0 || !release.versionCodes.contains(move.versionCode))
            continue;
        if (move.kind == Kind::promote && move.name && ReleaseRules::nameOf(*move.name) &&
            release.name != ReleaseRules::nameOf(*move.name))
            continue;
        bool asked = false;
        switch (move.kind) {
        case Kind::rollout:
        case Kind::promote:
            asked = share ? release.status == inProgress && release.userFraction &&
                                samePercent(ReleaseRules::percentOf(*release.userFraction), *share)
                          : release.status == completed;
            break;
        case Kind::complete:
            asked = release.status == completed;
            break;
        case Kind::halt:
            asked = release.status == halted;
            break;
        case Kind::resume:
            asked = release.status == inProgress && release.userFraction.has_value();
            break;
        }
        if (asked)
            return true;
    }
    return false;
}

QString summaryOf(const Move &move, const QList<TrackRelease> &before) {
    const QString label = PlayTrack::label(move.track);
    const TrackRelease *staged = stagedOf(before);
    const QString which = staged ? QCoreApplication::translate("TrackMoves", " de la version %1")
                                       .arg(codesText(staged->versionCodes))
                                 : QString();
    switch (move.kind) {
    case Kind::rollout: {
        if (!ReleaseRules::rolloutOf(move.percent))
            return QCoreApplication::translate("TrackMoves", "Déploiement%1 sur %2 terminé : 100 %")
                .arg(which, label);
        const QString from = staged ? QCoreApplication::translate("TrackMoves", "de %1 à ")
                                          .arg(percentText(percentOfRelease(*staged)))
                                    : QCoreApplication::translate("TrackMoves", "à ");
        return QCoreApplication::translate("TrackMoves", "Déploiement%1 sur %2 : %3%4")
            .arg(which, label, from, percentText(move.percent));
    }
    case Kind::complete:
        return QCoreApplication::translate("TrackMoves", "Déploiement%1 sur %2 terminé : 100 %")
            .arg(which, label);
    case Kind::halt:
        return QCoreApplication::translate("TrackMoves", "Déploiement%1 sur %2 suspendu%3")
            .arg(which, label,
                 staged ? QCoreApplication::translate("TrackMoves", " à %1")
                              .arg(percentText(percentOfRelease(*staged)))
                        : QString());
    case Kind::resume:
        return QCoreApplication::translate("TrackMoves", "Déploiement%1 sur %2 repris%3")
            .arg(which, label,
                 staged ? QCoreApplication::translate("TrackMoves", " à %1")
                              .arg(percentText(percentOfRelease(*staged)))
                        : QString());
    case Kind::promote:
        return QCoreApplication::translate("TrackMoves", "Version %1 promue vers %2")
                   .arg(move.versionCode)
                   .arg(label) +
               promotionDetails(move);
    }
    return {};
}

namespace {

// A move as the work of one edit: the track read, its releases changed and put back; the
// transaction commits and reads back.
class MoveWork : public EditTransaction::Work {
public:
    MoveWork(Move move, Observer observer)
        : m_move(std::move(move))
        , m_observer(std::move(observer)) {}

    QCoro::Task<void> inEdit(EditTransaction::Edit edit) override;

    [[nodiscard]] QString track() const override { return m_move.track; }
    [[nodiscard]] qint64 versionCode() const override { return m_move.versionCode; }
    [[nodiscard]] bool isDone(const QList<TrackRelease> &track) const override {
        return TrackMoves::isDone(m_move, track);
    }
    [[nodiscard]] QString notShownText() const override {
        return QCoreApplication::translate(
                   "TrackMoves",
                   "le canal %1 ne montre pas le changement. Actualise les canaux dans "
                   "un moment.")
            .arg(PlayTrack::label(m_move.track));
    }
    [[nodiscard]] QString unreadableAdvice() const override {
        return QCoreApplication::translate("TrackMoves",
                                           "Actualise les canaux avant de recommencer.");
    }

private:
    Move m_move;
    Observer m_observer;
};

QCoro::Task<void> MoveWork::inEdit(EditTransaction::Edit edit) {
    const PlayPublisher &play = edit.play;
    const QString package = edit.packageName;
    const QString label = PlayTrack::label(m_move.track);

    edit.say(QCoreApplication::translate("TrackMoves", "Lecture des canaux…"));
    auto listing = play.fetchTracks(package, edit.id);
    const QList<AppTrack> tracks = co_await listing;
    QList<TrackRelease> before;
    for (const AppTrack &track : tracks) {
        if (track.track == m_move.track)
            before = track.releases;
    }
    // The other moves act on the staged release: its version code is the one to look for.
    if (m_move.kind != Kind::promote) {
        const TrackRelease *staged = stagedOf(before);
        m_move.versionCode = staged ? staged->versionCodes.value(0) : 0;
    }
    if (m_observer.trackRead)
        m_observer.trackRead(before);
    auto made = releasesAfter(m_move, before, tracks);
    if (const auto *problem = std::get_if<QString>(&made))
        throw Error(*problem);
    QList<TrackRelease> releases = std::get<QList<TrackRelease>>(made);
    if (m_move.kind == Kind::promote && m_move.notes) {
        if (const auto notes = ReleaseRules::notesOf(*m_move.notes)) {
            auto asking = play.fetchDefaultLanguage(package, edit.id);
            const QString language = co_await asking;
            for (TrackRelease &release : releases) {
                if (release.versionCodes.contains(m_move.versionCode))
                    release.releaseNotes = {{language, *notes}};
            }
        }
    }

    edit.say(QCoreApplication::translate("TrackMoves", "Mise à jour du canal %1…").arg(label));
    auto updating = play.updateTrack(package, edit.id, m_move.track, releases);
    co_await updating;
}

} // namespace

QCoro::Task<QList<TrackRelease>> apply(QString token, Move move, Observer observer,
                                       std::shared_ptr<Http::CancelToken> cancel) {
    if (const auto problem = problemOf(move))
        throw Error(*problem);
    PlayPublisher publisher(token);
    publisher.cancel = std::move(cancel);
    EditTransaction::Options transaction;
    transaction.packageName = move.packageName;
    transaction.changesNotSentForReview = move.changesNotSentForReview;
    transaction.progress = observer.progress;
    MoveWork work(move, observer);
    auto running = EditTransaction::run(publisher, transaction, work);
    const QList<TrackRelease> after = co_await running;
    co_return after;
}

QString failureText(const std::exception &failure, const Move &move) {
    if (const auto *play = dynamic_cast<const PlayPublisherError *>(&failure)) {
        if (play->kind() == PlayPublisherError::Kind::api) {
            return QCoreApplication::translate(
                       "TrackMoves",
                       "Google Play refuse ce changement du canal %1 : vérifie l'état "
                       "du canal (Actualiser) et la version, puis recommence.")
                .arg(PlayTrack::label(move.track));
        }
    }
    return describe(failure);
}

QString googleMessageOf(const std::exception &failure) {
    if (const auto *play = dynamic_cast<const PlayPublisherError *>(&failure))
        return play->googleMessage();
    if (const auto *open = dynamic_cast<const EditTransaction::Unconfirmed *>(&failure))
        return open->googleMessage();
    return {};
}

bool reviewChoiceOf(const QList<BuildItem> &history, const QString &packageName) {
    // The history is newest first.
    for (const BuildItem &row : history) {
        if (row.packageName != packageName)
            continue;
        if (row.status == BuildItem::Status::failed && row.refusal) {
            if (row.refusal->kind() == Refusal::reviewNotAutomatic)
                return true;
            if (row.refusal->kind() == Refusal::reviewIsAutomatic)
                return false;
        }
        if (row.changesNotSentForReview && row.status == BuildItem::Status::sent)
            return *row.changesNotSentForReview;
    }
    return false;
}

QString announcementOf(const Move &move, const QList<TrackRelease> &before) {
    const QString label = PlayTrack::label(move.track);
    const TrackRelease *staged = stagedOf(before);
    const QString which = staged ? QCoreApplication::translate("TrackMoves", " de la version %1")
                                       .arg(codesText(staged->versionCodes))
                                 : QString();
    const QString at = staged ? QCoreApplication::translate("TrackMoves", " à %1")
                                    .arg(percentText(percentOfRelease(*staged)))
                              : QString();
    switch (move.kind) {
    case Kind::rollout: {
        if (!ReleaseRules::rolloutOf(move.percent))
            return QCoreApplication::translate(
                       "TrackMoves", "Terminer le déploiement%1 sur %2 : 100 % des utilisateurs")
                .arg(which, label);
        const QString from = staged ? QCoreApplication::translate("TrackMoves", "de %1 à ")
                                          .arg(percentText(percentOfRelease(*staged)))
                                    : QCoreApplication::translate("TrackMoves", "à ");
        return QCoreApplication::translate("TrackMoves", "Passer le déploiement%1 sur %2 %3%4")
            .arg(which, label, from, percentText(move.percent));
    }
    case Kind::complete:
        return QCoreApplication::translate(
                   "TrackMoves", "Terminer le déploiement%1 sur %2 : 100 % des utilisateurs")
            .arg(which, label);
    case Kind::halt:
        return QCoreApplication::translate("TrackMoves", "Suspendre le déploiement%1 sur %2%3")
            .arg(which, label, at);
    case Kind::resume:
        return QCoreApplication::translate("TrackMoves", "Reprendre le déploiement%1 sur %2%3")
            .arg(which, label, at);
    case Kind::promote:
        return QCoreApplication::translate("TrackMoves", "Promouvoir la version %1 vers %2")
                   .arg(move.versionCode)
                   .arg(label) +
               promotionDetails(move);
    }
    return {};
}

namespace {

BuildItem rowOf(const Move &move, const QList<TrackRelease> &before) {
    BuildItem row;
    row.id = QUuid::createUuid();
    row.packageName = move.packageName;
    row.track = move.track;
    row.date = BuildItem::nowToTheSecond();
    row.move = historyName(move.kind);
    const TrackRelease *staged = stagedOf(before);
    if (staged && !staged->versionCodes.isEmpty() && move.kind != Kind::promote)
        row.versionCode = staged->versionCodes.first();
    else if (move.versionCode > 0)
        row.versionCode = move.versionCode;
    if (move.kind == Kind::rollout || move.kind == Kind::promote)
        row.rolloutPercent = ReleaseRules::rolloutOf(move.percent);
    if (move.kind == Kind::promote) {
        if (move.notes)
            row.releaseNotes = ReleaseRules::notesOf(*move.notes);
        row.inAppUpdatePriority = move.priority;
        if (move.name)
            row.releaseName = ReleaseRules::nameOf(*move.name);
    }
    if (move.changesNotSentForReview)
        row.changesNotSentForReview = true;
    return row;
}

} // namespace

BuildItem doneRow(const Move &move, const QList<TrackRelease> &before) {
    BuildItem row = rowOf(move, before);
    row.status = BuildItem::Status::sent;
    row.detail = summaryOf(move, before);
    return row;
}

BuildItem failedRow(const Move &move, const QList<TrackRelease> &before,
                    const std::exception &failure) {
    BuildItem row = rowOf(move, before);
    row.status = BuildItem::Status::failed;
    row.detail = failureText(failure, move);
    row.refusal = SendPipeline::refusalOf(failure);
    const QString google = googleMessageOf(failure);
    if (!google.isEmpty() && google != row.detail)
        row.googleMessage = google;
    return row;
}

std::optional<Move> moveOf(const BuildItem &row) {
    if (!row.move)
        return std::nullopt;
    const std::optional<Kind> kind = kindFromHistoryName(*row.move);
    if (!kind)
        return std::nullopt;
    Move move;
    move.kind = *kind;
    move.packageName = row.packageName;
    move.track = row.track;
    move.percent = row.rolloutPercent.value_or(100);
    move.versionCode = row.versionCode.value_or(0);
    move.notes = row.releaseNotes;
    move.priority = row.inAppUpdatePriority;
    move.name = row.releaseName;
    move.changesNotSentForReview = row.changesNotSentForReview.value_or(false);
    return move;
}

BuildItem namedFrom(BuildItem row, const QList<BuildItem> &history) {
    for (const BuildItem &known : history) {
        if (known.packageName != row.packageName || known.id == row.id)
            continue;
        if (!row.appName && known.appName)
            row.appName = known.appName;
        if (!row.versionName && known.versionName && row.versionCode &&
            known.versionCode == row.versionCode)
            row.versionName = known.versionName;
        if (row.appName && (row.versionName || !row.versionCode))
            break;
    }
    return row;
}

std::optional<BuildItem> movedSendRow(const BuildItem &done, const QList<BuildItem> &history) {
    const std::optional<Move> made = moveOf(done);
    if (!made || made->kind == Kind::promote || done.status != BuildItem::Status::sent ||
        !done.versionCode)
        return std::nullopt;
    for (const BuildItem &row : history) {
        if (row.move || row.status != BuildItem::Status::sent ||
            row.packageName != done.packageName || row.track != done.track ||
            row.versionCode != done.versionCode)
            continue;
        BuildItem moved = row;
        switch (made->kind) {
        case Kind::rollout:
            moved.rolloutPercent = ReleaseRules::rolloutOf(made->percent);
            moved.halted.reset();
            break;
        case Kind::complete:
            moved.rolloutPercent.reset();
            moved.halted.reset();
            break;
        case Kind::halt:
            moved.halted = true;
            break;
        case Kind::resume:
            moved.halted.reset();
            break;
        case Kind::promote:
            break;
        }
        if (moved == row)
            return std::nullopt;
        return moved;
    }
    return std::nullopt;
}

} // namespace TrackMoves
