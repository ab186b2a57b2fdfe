#include "rowoperation.h"

#include "edittransaction.h"
#include "googleauth.h"
#include "playtrack.h"
#include "serviceaccount.h"

#include <QCoreApplication>

namespace RowOperation {

namespace {

bool isCancel(const std::exception &failure) {
    return dynamic_cast<const Http::Cancelled *>(&failure) != nullptr;
}

// The user said no to the pre-flight's warnings: a cancel of theirs, not a failure.
bool isDeclined(const std::exception &failure) {
    return dynamic_cast<const Preflight::Declined *>(&failure) != nullptr;
}

QCoro::Task<QString> googleToken() {
    auto asking = GoogleAuth::instance().accessToken();
    const QString token = co_await asking;
    co_return token;
}

QCoro::Task<QString> serviceAccountToken(QString key) {
    auto asking = ServiceAccount::accessToken(key);
    const QString token = co_await asking;
    co_return token;
}

void tell(const Hooks &hooks, const BuildItem &row) {
    if (hooks.write)
        hooks.write(row);
}

} // namespace

bool isSignInRevoked(const std::exception &failure) {
    const auto *auth = dynamic_cast<const GoogleAuthError *>(&failure);
    return auth && auth->kind() == GoogleAuthError::Kind::grantRevoked;
}

TokenSource tokenSource(std::optional<QString> serviceAccountKey) {
    if (serviceAccountKey)
        return [key = *serviceAccountKey] { return serviceAccountToken(key); };
    return [] { return googleToken(); };
}

QString cancelledText() {
    return QCoreApplication::translate("RowOperation", "Envoi annulé");
}

BuildItem cancelledRow(BuildItem row) {
    row.status = BuildItem::Status::ready;
    row.detail = cancelledText();
    row.refusal.reset();
    row.googleMessage.reset();
    return row;
}

QCoro::Task<Outcome> send(TokenSource token, std::function<SendStart()> start, WriteRow when,
                          SendPipeline::Observer observer,
                          std::shared_ptr<Http::CancelToken> cancel,
                          std::optional<BuildItem> planned) {
    Outcome outcome;
    std::optional<SendStart> started;
    if (when == WriteRow::beforeToken)
        started = start();
    // While the bundle's own checks run: their failure writes the row as a later one would.
    bool checking = false;
    try {
        // The file itself first: what it says needs no request, the token's neither.
        const std::optional<BuildItem> checked = started ? started->row : planned;
        std::shared_ptr<const BundleDetails> details;
        if (checked) {
            checking = true;
            auto reading = SendPipeline::checkBundle(*checked, observer);
            details = co_await reading;
            checking = false;
            // The token comes next, which may wait on the credential store (an unlock prompt):
            // the row says so rather than still reading the bundle.
            if (observer.progress)
                observer.progress(QCoreApplication::translate("RowOperation", "Préparation…"));
        }
        if (cancel && cancel->isCancelled())
            throw Http::Cancelled();
        // Waits for the credential store as long as it takes (an unlock prompt): the row keeps
        // its text meanwhile.
        auto asking = token();
        const QString access = co_await asking;
        if (cancel && cancel->isCancelled())
            throw Http::Cancelled();
        if (!started)
            started = start();
        SendPipeline::Options options = started->options;
        options.cancel = cancel;
        if (details && started->row.filePath == checked->filePath)
            options.checkedDetails = details;
        auto sending = SendPipeline::publish(access, started->row, observer, options);
        const SendPipeline::Sent sent = co_await sending;
        outcome.sent = sent;
        outcome.end = End::done;
        outcome.row = options.validateOnly ? SendPipeline::validatedRow(started->row, sent)
                                           : SendPipeline::sentRow(started->row, sent);
    } catch (const std::exception &e) {
        // The warnings answered no because the send was cancelled while they waited: a cancel.
        // (A cancel once the commit has left is Unconfirmed, a failure that offers the check.)
        const bool cancelled =
            isCancel(e) || (isDeclined(e) && cancel && cancel->isCancelled());
        const bool declined = !cancelled && isDeclined(e);
        if (checking && !started && !cancelled)
            started = start();
        outcome.end = cancelled || declined ? End::cancelled : End::failed;
        outcome.error = cancelled ? cancelledText() : describe(e);
        outcome.googleMessage = TrackMoves::googleMessageOf(e);
        if (const auto *refused = dynamic_cast<const Preflight::Refused *>(&e))
            outcome.problems = refused->problems();
        outcome.signInRevoked = isSignInRevoked(e);
        // The refusal and Google's words go with the row, so that it offers its action
        // ("Envoyer en brouillon", "Vérifier sur Google Play", …).
        if (started && started->options.validateOnly) {
            // A dry run says what stood in its way on a row of its own; a cancelled one has
            // nothing to say and leaves no row.
            outcome.row = SendPipeline::validatedRow(started->row, e);
        } else if (started) {
            if (cancelled || declined) {
                outcome.row = cancelledRow(started->row);
                outcome.row.detail = outcome.error;
            } else {
                outcome.row = SendPipeline::failedRow(started->row, e);
            }
        }
    }
    // A send's row stays in the history once written; a dry run's once it has something to say.
    outcome.keep = started.has_value() &&
                   !(started->options.validateOnly && outcome.end == End::cancelled);
    co_return outcome;
}

QCoro::Task<Outcome> move(TokenSource token, TrackMoves::Move move, QList<BuildItem> history,
                          std::shared_ptr<Http::CancelToken> cancel, Hooks hooks) {
    Outcome outcome;
    QList<TrackRelease> before;
    try {
        // A move that cannot be tried asks nothing of Play and leaves no row.
        if (const auto problem = TrackMoves::problemOf(move))
            throw Error(*problem);
        auto asking = token();
        const QString access = co_await asking;
        if (cancel && cancel->isCancelled())
            throw Http::Cancelled();
        // The commit asks for review as the app's history last answered Play.
        move.changesNotSentForReview = TrackMoves::reviewChoiceOf(history, move.packageName);

        // Written before the first request, as a send's row is: a move cut off after Play
        // committed it comes back "interrompu", with "Vérifier sur Google Play".
        // Named as the history knows the app and the version.
        BuildItem row = TrackMoves::namedFrom(TrackMoves::doneRow(move, before), history);
        row.status = BuildItem::Status::uploading;
        row.detail.reset();
        outcome.row = row;
        outcome.keep = true;
        tell(hooks, row);

        TrackMoves::Observer observer;
        observer.progress = hooks.progress;
        observer.trackRead = [&before, &outcome, &hooks, &move,
                              &history](const QList<TrackRelease> &read) {
            before = read;
            // The version code the move is about, as soon as it is known.
            BuildItem known = TrackMoves::namedFrom(TrackMoves::doneRow(move, read), history);
            known.id = outcome.row.id;
            known.date = outcome.row.date;
            known.status = BuildItem::Status::uploading;
            known.detail.reset();
            outcome.row = known;
            tell(hooks, known);
        };
        auto moving = TrackMoves::apply(access, move, observer, cancel);
        outcome.track = co_await moving;
        BuildItem done = TrackMoves::namedFrom(TrackMoves::doneRow(move, before), history);
        done.id = outcome.row.id;
        outcome.row = done;
        outcome.end = End::done;
        outcome.movedSend = TrackMoves::movedSendRow(done, history);
    } catch (const std::exception &e) {
        outcome.signInRevoked = isSignInRevoked(e);
        if (isCancel(e)) {
            outcome.end = End::cancelled;
            outcome.error = cancelledText();
            if (outcome.keep)
                outcome.row = cancelledRow(outcome.row);
        } else {
            outcome.end = End::failed;
            outcome.error = TrackMoves::failureText(e, move);
            const QString google = TrackMoves::googleMessageOf(e);
            outcome.googleMessage = google == outcome.error ? QString() : google;
            if (outcome.keep) {
                BuildItem failed =
                    TrackMoves::namedFrom(TrackMoves::failedRow(move, before, e), history);
                failed.id = outcome.row.id;
                failed.date = outcome.row.date;
                // A commit that may have gone is looked for with the code Play was asked about.
                if (const auto *open = dynamic_cast<const EditTransaction::Unconfirmed *>(&e)) {
                    if (open->versionCode() > 0)
                        failed.versionCode = open->versionCode();
                }
                outcome.row = failed;
            }
        }
    }
    co_return outcome;
}

QCoro::Task<Outcome> verify(TokenSource token, BuildItem row,
                            std::shared_ptr<Http::CancelToken> cancel) {
    Outcome outcome;
    outcome.keep = true;
    try {
        auto asking = token();
        const QString access = co_await asking;
        PlayPublisher publisher(access);
        publisher.cancel = cancel;
        EditTransaction::throwIfCancelled(publisher);
        bool found = false;
        const std::optional<TrackMoves::Move> made = TrackMoves::moveOf(row);
        if (made) {
            auto reading = publisher.readTrackNow(row.packageName, row.track);
            const QList<TrackRelease> track = co_await reading;
            outcome.track = track;
            found = TrackMoves::isDone(*made, track);
        } else {
            auto looking = publisher.trackHasVersionCode(row.packageName, row.track,
                                                         row.versionCode.value_or(0));
            found = co_await looking;
        }
        outcome.end = found ? End::done : End::failed;
        outcome.row = SendPipeline::checkedRow(row, found);
        if (made) {
            // A move's row says what the move did, or that it can be made again.
            outcome.row.detail =
                found
                    ? TrackMoves::summaryOf(*made)
                    : QCoreApplication::translate(
                          "RowOperation", "Le changement n'apparaît pas sur le canal %1 de Google "
                                          "Play : tu peux le refaire depuis les canaux.")
                          .arg(PlayTrack::label(row.track));
        }
        if (!found)
            outcome.error = outcome.row.detail.value_or(QString());
    } catch (const std::exception &e) {
        if (isCancel(e)) {
            outcome.end = End::cancelled;
            outcome.row = row;
        } else {
            outcome.end = End::failed;
            outcome.signInRevoked = isSignInRevoked(e);
            outcome.error = describe(e);
            outcome.row = SendPipeline::uncheckedRow(row, e, outcome.signInRevoked);
        }
    }
    co_return outcome;
}

QCoro::Task<Outcome> share(TokenSource token, BuildItem row, SendPipeline::Observer observer,
                           std::shared_ptr<Http::CancelToken> cancel) {
    Outcome outcome;
    try {
        // The bundle's own problems cost no sign-in and no request.
        auto checking = Sharing::check(row, observer);
        BundleDetails details = co_await checking;
        if (cancel && cancel->isCancelled())
            throw Http::Cancelled();
        auto asking = token();
        const QString access = co_await asking;
        auto sharing = Sharing::upload(access, row, std::move(details), observer, cancel);
        const Sharing::Shared shared = co_await sharing;
        outcome.end = End::done;
        outcome.shared = shared.artifact;
        outcome.row = Sharing::sharedRow(row, shared);
        outcome.keep = true;
    } catch (const std::exception &e) {
        outcome.end = isCancel(e) ? End::cancelled : End::failed;
        outcome.error = isCancel(e) ? QCoreApplication::translate("RowOperation", "Partage annulé")
                                    : describe(e);
        const QString google = TrackMoves::googleMessageOf(e);
        outcome.googleMessage = google == outcome.error ? QString() : google;
        if (const auto *refused = dynamic_cast<const Preflight::Refused *>(&e))
            outcome.problems = refused->problems();
        outcome.signInRevoked = isSignInRevoked(e);
    }
    co_return outcome;
}

} // namespace RowOperation
