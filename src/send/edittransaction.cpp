#include "edittransaction.h"

#include "http.h"
#include "playtrack.h"

#include <QCoreApplication>
#include <memory>

namespace EditTransaction {

namespace {

bool isEditConflict(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PlayPublisherError &e) {
        return e.kind() == PlayPublisherError::Kind::editConflict;
    } catch (...) {
        return false;
    }
}

} // namespace

void throwIfCancelled(const PlayPublisher &play) {
    if (play.cancel && play.cancel->isCancelled())
        throw Http::Cancelled();
}

QCoro::Task<QList<TrackRelease>> run(PlayPublisher play, Options options, Work &work) {
    // While a step waits to try again after a dropped connection or a busy Play, the row says
    // so, then goes back to the step's own text.
    auto step = std::make_shared<QString>();
    play.onRetryWait = [report = options.progress, step](bool waiting) {
        if (report)
            report(waiting ? PlayPublisher::retryingText() : *step);
    };
    auto say = [report = options.progress, step](const QString &text) {
        *step = text;
        if (report)
            report(text);
    };
    const QString package = options.packageName;

    // Another program may change the app meanwhile: Play then deletes or refuses the edit. While
    // nothing was committed the whole work starts again once, in a new edit.
    std::optional<Unconfirmed> unconfirmed;
    for (int attempt = 0;; ++attempt) {
        throwIfCancelled(play);
        say(QCoreApplication::translate("EditTransaction", "Création d'une révision…"));
        auto opening = play.insertEdit(package);
        const QString editId = co_await opening;

        std::exception_ptr failure;
        try {
            Edit edit{play, package, editId, say};
            auto working = work.inEdit(edit);
            co_await working;
            // A cancel that came while nothing was in flight: the commit must not leave.
            throwIfCancelled(play);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && options.validateOnly) {
            // The dry run's ending: Play's checks, then the edit goes whatever they said.
            say(QCoreApplication::translate("EditTransaction", "Vérification par Google Play…"));
            try {
                auto validating = play.validateEdit(package, editId);
                co_await validating;
            } catch (...) {
                failure = std::current_exception();
            }
            auto discarding = play.discardEdit(package, editId);
            co_await discarding;
            if (!failure)
                co_return QList<TrackRelease>{};
            if (attempt == 0 && isEditConflict(failure))
                continue;
            std::rethrow_exception(failure);
        }
        if (!failure) {
            say(QCoreApplication::translate("EditTransaction", "Validation…"));
            try {
                auto committing = play.commit(package, editId, options.changesNotSentForReview);
                co_await committing;
            } catch (const Http::Cancelled &) {
                unconfirmed.emplace(
                    QCoreApplication::translate("EditTransaction",
                                                "Envoi annulé pendant la validation : elle "
                                                "est peut-être partie vers Google Play. "
                                                "Vérifie sur Google Play avant de "
                                                "recommencer."),
                    Refusal::commitUnconfirmed, work.versionCode());
            } catch (const PlayPublisherError &e) {
                if (e.kind() == PlayPublisherError::Kind::commitUnconfirmed)
                    unconfirmed.emplace(e.description(), Refusal::commitUnconfirmed,
                                        work.versionCode(), e.googleMessage());
                else
                    failure = std::current_exception(); // refused: nothing was committed
            }
        }
        if (unconfirmed)
            throw *unconfirmed;
        if (!failure)
            break;
        auto discarding = play.discardEdit(package, editId);
        co_await discarding;
        if (attempt == 0 && isEditConflict(failure))
            continue;
        std::rethrow_exception(failure);
    }

    const qint64 versionCode = work.versionCode();
    const QString label = PlayTrack::label(work.track());
    if (!options.readBack)
        co_return QList<TrackRelease>{};

    // Play answered the commit; the change counts as made only once the track shows it. When
    // the track cannot be read, whether it is there stays open: the operation fails with a
    // text that says so and offers to look again, rather than claim a success.
    say(QCoreApplication::translate("EditTransaction", "Vérification sur Google Play…"));
    std::optional<QList<TrackRelease>> after;
    std::optional<QString> unreadable;
    try {
        auto reading = play.readTrackNow(package, work.track());
        after = co_await reading;
    } catch (const Http::Cancelled &) {
        unreadable = QCoreApplication::translate("EditTransaction", "relecture annulée");
    } catch (const std::exception &e) {
        unreadable = describe(e);
    }
    if (unreadable) {
        throw Unconfirmed(
            QCoreApplication::translate("EditTransaction",
                                        "Validation envoyée, mais le canal %1 n'a pas pu être "
                                        "relu sur Google Play (%2). ")
                    .arg(label, *unreadable) +
                work.unreadableAdvice(),
            Refusal::notConfirmed, versionCode, *unreadable);
    }
    if (!work.isDone(*after)) {
        throw Unconfirmed(QCoreApplication::translate(
                              "EditTransaction", "Google Play a accepté la validation, mais %1")
                              .arg(work.notShownText()),
                          Refusal::notConfirmed, versionCode);
    }
    co_return *after;
}

} // namespace EditTransaction
