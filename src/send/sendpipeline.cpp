#include "sendpipeline.h"

#include "playtrack.h"
#include "preflight.h"
#include "releaserules.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QtConcurrent>
#include <memory>
#include <variant>

namespace SendPipeline {

namespace {

// The file's SHA-256 in lower-case hex, read on the thread pool in pieces; empty when it cannot
// be read (the comparison it serves then finds no match).
QCoro::Task<QString> sha256Of(QString path) {
    auto digest = std::make_shared<QString>();
    QFuture<void> done = QtConcurrent::run([path, digest] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (hash.addData(&file))
            *digest = QString::fromLatin1(hash.result().toHex());
    });
    co_await done;
    co_return *digest;
}

} // namespace

QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer, Options options) {
    std::function<void(const QString &)> post;
    auto fraction = [&observer](std::optional<double> value) {
        if (observer.uploadFraction)
            observer.uploadFraction(value);
    };

    PlayPublisher publisher(token);
    // While a step waits to try again after a dropped connection or a busy Play, the row says
    // so, then goes back to the step's own text. The publisher dies with this frame, and the
    // callback with it.
    auto step = std::make_shared<QString>();
    publisher.onRetryWait = [report = observer.progress, step](bool waiting) {
        if (report)
            report(waiting ? PlayPublisher::retryingText : *step);
    };
    post = [&observer, step](const QString &text) {
        *step = text;
        if (observer.progress)
            observer.progress(text);
    };
    const QUrl aab = QUrl::fromLocalFile(row.filePath);
    const QString package = row.packageName;
    const QString trackLabel = PlayTrack::label(row.track);
    Sent sent;

    // Everything chosen is checked before the first request.
    if (const auto problem = ReleaseRules::releaseProblem(options.release))
        throw PlayPublisherError::invalidRelease(*problem);

    // What Play would refuse only after the whole upload is looked for first.
    post(QStringLiteral("Vérification du bundle…"));
    auto reading = Preflight::readDetails(aab);
    const BundleDetails details = co_await reading;
    sent.details = details;
    Preflight::Findings findings =
        Preflight::ofBundle(details, options.lastSent, QDateTime::currentDateTimeUtc().date(), row.track);
    if (!findings.problems.isEmpty())
        throw Preflight::Refused(findings.problems);

    post(QStringLiteral("Création d'une révision…"));
    const QString editId = co_await publisher.insertEdit(package);

    try {
        sent.appName = co_await publisher.fetchAppName(package, editId);
    } catch (const std::exception &) {
        sent.appName.reset();
    }

    auto listing = publisher.listBundles(package, editId);
    const QList<PlayBundle> onPlay = co_await listing;
    // Only a warning depends on the track: a track that cannot be read does not stop the send.
    std::optional<QList<TrackRelease>> releases;
    try {
        auto track = publisher.fetchTrack(package, editId, row.track);
        releases = co_await track;
    } catch (const std::exception &) {
        releases.reset();
    }
    if (details.info.versionCode) {
        QString digest;
        if (Preflight::isUsed(onPlay, *details.info.versionCode)) {
            auto hashing = sha256Of(row.filePath);
            digest = co_await hashing;
        }
        Preflight::addPlayFindings(findings, *details.info.versionCode, onPlay, releases,
                                   trackLabel, digest);
    }
    bool declined = false;
    if (findings.problems.isEmpty() && !findings.warnings.isEmpty()) {
        if (observer.confirmWarnings) {
            auto asking = observer.confirmWarnings(findings.warnings);
            const bool accepted = co_await asking;
            declined = !accepted;
        } else if (observer.warnings) {
            observer.warnings(findings.warnings);
        }
    }
    if (!findings.problems.isEmpty() || declined) {
        // Nothing was uploaded: the edit is left to no one.
        try {
            co_await publisher.deleteEdit(package, editId);
        } catch (const std::exception &) {
            // An edit left open expires on its own and changes nothing on Play.
        }
        if (declined)
            throw Preflight::Declined();
        throw Preflight::Refused(findings.problems);
    }

    post(QStringLiteral("Upload de l'AAB…"));
    // The publisher may call this after the pipeline's frame is gone (a late progress report):
    // it holds its own copy of the callback.
    auto onProgress = [report = observer.uploadFraction](qint64 done, qint64 total) {
        if (report && total > 0)
            report(double(done) / double(total));
    };
    fraction(0.0);
    sent.versionCode =
        co_await publisher.uploadBundle(aab, package, editId, onProgress, options.knownVersionCode);
    fraction(std::nullopt);

    post(QStringLiteral("Assignation au canal ") + trackLabel + QStringLiteral("…"));
    co_await publisher.assignTrack(package, editId, sent.versionCode, row.track, options.release);

    post(QStringLiteral("Validation…"));
    try {
        co_await publisher.commit(package, editId, options.changesNotSentForReview);
    } catch (const PlayPublisherError &e) {
        if (e.kind() != PlayPublisherError::Kind::commitUnconfirmed)
            throw;
        throw Unconfirmed(e.description(), Refusal::commitUnconfirmed, sent.versionCode,
                          e.googleMessage());
    }
    if (!options.confirmOnTrack)
        co_return sent;

    // Play answered the commit; the row says sent only once the track shows the release. When
    // the track cannot be read, whether the release is there stays open: the row fails with a
    // text that says so and offers to look again, rather than claim a success.
    post(QStringLiteral("Vérification sur Google Play…"));
    bool onTrack = false;
    std::optional<QString> unreadable;
    try {
        onTrack = co_await publisher.trackHasVersionCode(package, row.track, sent.versionCode);
    } catch (const std::exception &e) {
        unreadable = describe(e);
    }
    if (unreadable) {
        throw Unconfirmed(QStringLiteral("Validation envoyée, mais le canal %1 n'a pas pu être "
                                         "relu sur Google Play (%2). Vérifie sur Google Play "
                                         "avant de renvoyer.")
                              .arg(trackLabel, *unreadable),
                          Refusal::notConfirmed, sent.versionCode, *unreadable);
    }
    if (!onTrack) {
        throw Unconfirmed(QStringLiteral("Google Play a accepté la validation, mais la version "
                                         "%1 n'apparaît pas sur le canal %2. Vérifie de nouveau "
                                         "sur Google Play dans un moment.")
                              .arg(sent.versionCode)
                              .arg(trackLabel),
                          Refusal::notConfirmed, sent.versionCode);
    }
    co_return sent;
}

QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer, ReleaseOptions release) {
    Options options;
    options.release = std::move(release);
    return publish(std::move(token), std::move(row), std::move(observer), std::move(options));
}

Options optionsOf(const BuildItem &row) {
    Options options;
    options.release = ReleaseRules::releaseOf(row);
    options.changesNotSentForReview = row.changesNotSentForReview.value_or(false);
    options.confirmOnTrack = true;
    options.knownVersionCode = row.versionCode;
    return options;
}

namespace {

QDateTime nowToTheSecond() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

} // namespace

BuildItem sendingRow(BuildItem row, const QString &track) {
    row.status = BuildItem::Status::uploading;
    row.track = track;
    row.refusal.reset();
    row.googleMessage.reset();
    return row;
}

BuildItem sentRow(BuildItem row, const Sent &sent) {
    row.status = BuildItem::Status::sent;
    row.date = nowToTheSecond();
    row.versionCode = sent.versionCode;
    if (sent.appName)
        row.appName = sent.appName;
    if (sent.details)
        row = Preflight::withDetails(std::move(row), *sent.details);
    row.detail.reset();
    row.refusal.reset();
    row.googleMessage.reset();
    return row;
}

BuildItem failedRow(BuildItem row, const QString &failure) {
    row.status = BuildItem::Status::failed;
    row.detail = failure;
    row.refusal.reset();
    row.googleMessage.reset();
    return row;
}

BuildItem failedRow(BuildItem row, const std::exception &failure) {
    row = failedRow(std::move(row), describe(failure));
    row.refusal = refusalOf(failure);
    QString google;
    if (const auto *play = dynamic_cast<const PlayPublisherError *>(&failure))
        google = play->googleMessage();
    if (const auto *open = dynamic_cast<const Unconfirmed *>(&failure)) {
        google = open->googleMessage();
        // The code Play gave the bundle: the one "Vérifier sur Google Play" looks for.
        row.versionCode = open->versionCode();
    }
    if (!google.isEmpty() && google != row.detail)
        row.googleMessage = google;
    row.sameBundle.reset();
    if (const auto *refused = dynamic_cast<const Preflight::Refused *>(&failure)) {
        for (const Preflight::Problem &problem : refused->problems()) {
            if (problem.kind == Preflight::Kind::versionCodeUsed)
                row.sameBundle = problem.sameBundle;
        }
    }
    return row;
}

std::optional<Refusal> refusalOf(const std::exception &failure) {
    if (const auto *open = dynamic_cast<const Unconfirmed *>(&failure))
        return open->refusal();
    if (const auto *refused = dynamic_cast<const Preflight::Refused *>(&failure)) {
        // A version code Play has is the refusal the row already knows, whoever found it.
        for (const Preflight::Problem &problem : refused->problems()) {
            if (problem.kind == Preflight::Kind::versionCodeUsed)
                return Refusal::versionCodeUsed;
        }
        return Refusal::preflight;
    }
    const auto *play = dynamic_cast<const PlayPublisherError *>(&failure);
    if (!play)
        return std::nullopt;
    switch (play->kind()) {
    case PlayPublisherError::Kind::draftApp:
        return Refusal::draftApp;
    case PlayPublisherError::Kind::reviewNotAutomatic:
        return Refusal::reviewNotAutomatic;
    case PlayPublisherError::Kind::reviewIsAutomatic:
        return Refusal::reviewIsAutomatic;
    case PlayPublisherError::Kind::versionCodeUsed:
        return Refusal::versionCodeUsed;
    case PlayPublisherError::Kind::packageNotFound:
        return Refusal::packageNotFound;
    case PlayPublisherError::Kind::commitUnconfirmed:
        return Refusal::commitUnconfirmed;
    default:
        return std::nullopt;
    }
}

Action actionFor(const BuildItem &row) {
    // A move's row has no file to send: the tracks panel answers its refusals.
    if (row.status != BuildItem::Status::failed || !row.refusal || row.move)
        return Action::none;
    switch (row.refusal->kind()) {
    case Refusal::draftApp:
        return Action::sendAsDraft;
    case Refusal::reviewNotAutomatic:
        return Action::commitWithoutReview;
    case Refusal::reviewIsAutomatic:
        return Action::commitWithReview;
    case Refusal::commitUnconfirmed:
    case Refusal::notConfirmed:
        return row.versionCode ? Action::verifyOnPlay : Action::none;
    case Refusal::versionCodeUsed:
    case Refusal::packageNotFound:
    case Refusal::notOnTrack:
    case Refusal::interrupted:
    case Refusal::preflight:
    case Refusal::unknown:
        return Action::none;
    }
    return Action::none;
}

bool canSendAgain(const BuildItem &row) {
    if (row.move)
        return false;
    // Play never takes a version code twice: the same bundle can only be refused again.
    return !(row.status == BuildItem::Status::failed && row.refusal &&
             row.refusal->kind() == Refusal::versionCodeUsed);
}

bool isHeldForReview(const BuildItem &row) {
    return row.status == BuildItem::Status::sent && row.changesNotSentForReview.value_or(false);
}

bool canVerify(const BuildItem &row) {
    if (row.status != BuildItem::Status::failed || !row.versionCode || row.move)
        return false;
    return row.refusal == Refusal::interrupted || actionFor(row) == Action::verifyOnPlay;
}

QCoro::Task<bool> isOnTrack(QString token, BuildItem row) {
    const PlayPublisher publisher(token);
    auto reading =
        publisher.trackHasVersionCode(row.packageName, row.track, row.versionCode.value_or(0));
    const bool found = co_await reading;
    co_return found;
}

BuildItem checkedRow(BuildItem row, bool onTrack) {
    const qint64 versionCode = row.versionCode.value_or(0);
    if (onTrack) {
        // The row keeps its date (a failed send leaves it as it was): the check only finds
        // what an earlier send did, it sends nothing at this time.
        const QDateTime sentAt = row.date;
        Sent sent;
        sent.versionCode = versionCode;
        row = sentRow(std::move(row), sent);
        if (sentAt.isValid())
            row.date = sentAt;
        return row;
    }
    const QString track = PlayTrack::label(row.track);
    row = failedRow(std::move(row),
                    QStringLiteral("La version %1 n'est pas sur le canal %2 de Google Play : "
                                   "elle peut être renvoyée.")
                        .arg(versionCode)
                        .arg(track));
    row.refusal = Refusal::notOnTrack;
    return row;
}

BuildItem uncheckedRow(BuildItem row, const std::exception &failure, bool signInRevoked) {
    row = failedRow(std::move(row), failure);
    row.refusal = Refusal::notConfirmed;
    if (!signInRevoked)
        row.detail = QStringLiteral("Vérification sur Google Play impossible (%1). Réessaie de "
                                    "vérifier avant de renvoyer.")
                         .arg(*row.detail);
    return row;
}

BuildItem withActionChoice(BuildItem row, Action action) {
    switch (action) {
    case Action::sendAsDraft:
        row.sendAsDraft = true;
        break;
    case Action::commitWithoutReview:
        row.changesNotSentForReview = true;
        break;
    case Action::commitWithReview:
        row.changesNotSentForReview = false;
        break;
    case Action::none:
    case Action::verifyOnPlay:
        break;
    }
    return row;
}

} // namespace SendPipeline
