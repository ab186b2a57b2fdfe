#include "sendpipeline.h"

#include "playtrack.h"
#include "preflight.h"
#include "releaserules.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QtConcurrent>
#include <cmath>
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

namespace {

// A send as the work of one edit: everything up to the track; the transaction commits.
class SendWork : public EditTransaction::Work {
public:
    SendWork(BuildItem row, Observer observer, Options options, BundleDetails details,
             Preflight::Findings findings)
        : m_row(std::move(row))
        , m_observer(std::move(observer))
        , m_options(std::move(options))
        , m_details(std::move(details))
        , m_findings(std::move(findings)) {}

    QCoro::Task<void> inEdit(EditTransaction::Edit edit) override;

    [[nodiscard]] QString track() const override { return m_row.track; }
    [[nodiscard]] qint64 versionCode() const override { return m_sent.versionCode; }
    [[nodiscard]] bool isDone(const QList<TrackRelease> &track) const override {
        return isOnTrackAsAsked(track, m_sent.versionCode, m_options.release);
    }
    [[nodiscard]] QString notShownText() const override {
        return QCoreApplication::translate(
                   "SendPipeline",
                   "la version %1 n'apparaît pas sur le canal %2. Vérifie de nouveau "
                   "sur Google Play dans un moment.")
            .arg(m_sent.versionCode)
            .arg(PlayTrack::label(m_row.track));
    }
    [[nodiscard]] QString unreadableAdvice() const override {
        return QCoreApplication::translate("SendPipeline",
                                           "Vérifie sur Google Play avant de renvoyer.");
    }

    [[nodiscard]] const Sent &sent() const { return m_sent; }

private:
    void fraction(std::optional<double> value) const {
        if (m_observer.uploadFraction)
            m_observer.uploadFraction(value);
    }

    BuildItem m_row;
    Observer m_observer;
    Options m_options;
    BundleDetails m_details;
    Preflight::Findings m_findings;
    Sent m_sent;
};

QCoro::Task<void> SendWork::inEdit(EditTransaction::Edit edit) {
    const PlayPublisher &play = edit.play;
    const QString package = edit.packageName;
    const QString editId = edit.id;
    const QString trackLabel = PlayTrack::label(m_row.track);

    try {
        auto titling = play.fetchAppName(package, editId);
        m_sent.appName = co_await titling;
    } catch (const Http::Cancelled &) {
        throw;
    } catch (const std::exception &) {
        m_sent.appName.reset();
    }

    // Notes in several languages: each must have a listing on Play, which is known only in the
    // edit; a language without one ends the send here, before the upload.
    ReleaseOptions release = m_options.release;
    if (ReleaseRules::needsListings(release)) {
        edit.say(QCoreApplication::translate("SendPipeline", "Lecture des langues des fiches…"));
        auto reading = play.fetchListingLanguages(package, editId);
        const ListingLanguages listing = co_await reading;
        const QStringList unlisted = ReleaseRules::unlistedLanguages(release, listing);
        if (!unlisted.isEmpty())
            throw PlayPublisherError::languageWithoutListing(unlisted, listing.languages);
        auto resolved = ReleaseRules::forListings(release, listing);
        if (const auto *problem = std::get_if<QString>(&resolved))
            throw PlayPublisherError::invalidRelease(*problem);
        release = std::get<ReleaseOptions>(resolved);
        m_sent.defaultLanguage = listing.defaultLanguage;
    }

    auto listing = play.listBundles(package, editId);
    const QList<PlayBundle> onPlay = co_await listing;
    // Only a warning depends on the track: a track that cannot be read does not stop the send,
    // nor holds it up longer than the title may.
    std::optional<QList<TrackRelease>> releases;
    try {
        const PlayPublisher brief = play.forOptionalReads();
        auto reading = brief.fetchTrack(package, editId, m_row.track);
        releases = co_await reading;
    } catch (const Http::Cancelled &) {
        throw;
    } catch (const std::exception &) {
        releases.reset();
    }
    // The bundle Play holds from the refused send is known by its bytes (SHA-256).
    std::optional<qint64> held;
    QString digest;
    const bool used =
        m_details.info.versionCode && Preflight::isUsed(onPlay, *m_details.info.versionCode);
    if (used || (m_options.reuseHeldBundle && !onPlay.isEmpty())) {
        auto hashing = sha256Of(m_row.filePath);
        digest = co_await hashing;
        EditTransaction::throwIfCancelled(play);
    }
    if (m_options.reuseHeldBundle && !digest.isEmpty()) {
        for (const PlayBundle &bundle : onPlay) {
            if (bundle.sha256 == digest)
                held = bundle.versionCode;
        }
    }
    if (m_details.info.versionCode) {
        const qint64 code = *m_details.info.versionCode;
        Preflight::addPlayFindings(m_findings, code, onPlay, releases, trackLabel,
                                   used ? digest : QString());
        if (held) {
            // Play's copy of this very bundle is the one to put on the track: its version code
            // being known to Play is no refusal then.
            m_findings.problems.removeIf([](const Preflight::Problem &problem) {
                return problem.kind == Preflight::Kind::versionCodeUsed && problem.sameBundle;
            });
        }
    }
    bool declined = false;
    if (m_findings.problems.isEmpty() && !m_findings.warnings.isEmpty()) {
        if (m_observer.confirmWarnings) {
            auto asking = m_observer.confirmWarnings(m_findings.warnings);
            const bool accepted = co_await asking;
            declined = !accepted;
        } else if (m_observer.warnings) {
            m_observer.warnings(m_findings.warnings);
        }
    }
    if (declined)
        throw Preflight::Declined();
    if (!m_findings.problems.isEmpty())
        throw Preflight::Refused(m_findings.problems);

    if (held) {
        m_sent.versionCode = *held;
    } else {
        edit.say(QCoreApplication::translate("SendPipeline", "Upload de l'AAB…"));
        // The publisher may call this after the work is gone (a late progress report): it holds
        // its own copy of the callback.
        auto onProgress = [report = m_observer.uploadFraction](qint64 done, qint64 total) {
            if (report && total > 0)
                report(double(done) / double(total));
        };
        fraction(0.0);
        auto uploading = play.uploadBundle(QUrl::fromLocalFile(m_row.filePath), package, editId,
                                           onProgress, m_options.knownVersionCode);
        m_sent.versionCode = co_await uploading;
        fraction(std::nullopt);
    }

    edit.say(
        QCoreApplication::translate("SendPipeline", "Assignation au canal %1…").arg(trackLabel));
    auto assigning =
        play.assignTrack(package, editId, m_sent.versionCode, m_row.track, release);
    co_await assigning;
}

} // namespace

QCoro::Task<Sent> publish(QString token, BuildItem row, Observer observer, Options options) {
    PlayPublisher publisher(token);
    publisher.cancel = options.cancel;
    auto post = [&observer](const QString &text) {
        if (observer.progress)
            observer.progress(text);
    };

    // Everything chosen is checked before the first request.
    if (const auto problem = ReleaseRules::releaseProblem(options.release))
        throw PlayPublisherError::invalidRelease(*problem);

    // What Play would refuse only after the whole upload is looked for first (already, when
    // the front checked the bundle before the token).
    BundleDetails details;
    if (options.checkedDetails) {
        details = *options.checkedDetails;
    } else {
        post(QCoreApplication::translate("SendPipeline", "Vérification du bundle…"));
        auto reading = Preflight::readDetails(QUrl::fromLocalFile(row.filePath));
        details = co_await reading;
    }
    EditTransaction::throwIfCancelled(publisher);
    Preflight::Findings findings =
        Preflight::ofBundle(details, options.lastSent, QDateTime::currentDateTimeUtc().date(), row.track);
    if (!findings.problems.isEmpty())
        throw Preflight::Refused(findings.problems);

    EditTransaction::Options transaction;
    transaction.packageName = row.packageName;
    transaction.changesNotSentForReview = options.changesNotSentForReview;
    transaction.readBack = options.confirmOnTrack;
    transaction.validateOnly = options.validateOnly;
    transaction.progress = observer.progress;
    SendWork work(row, observer, options, details, std::move(findings));
    auto running = EditTransaction::run(publisher, transaction, work);
    co_await running;
    Sent sent = work.sent();
    sent.details = details;
    co_return sent;
}

QCoro::Task<std::shared_ptr<const BundleDetails>> checkBundle(BuildItem row, Observer observer) {
    if (observer.progress)
        observer.progress(QCoreApplication::translate("SendPipeline", "Vérification du bundle…"));
    auto reading = Preflight::readDetails(QUrl::fromLocalFile(row.filePath));
    BundleDetails read = co_await reading;
    auto details = std::make_shared<const BundleDetails>(std::move(read));
    // The problems of the bundle itself: none of them depends on the history or on Play.
    const Preflight::Findings findings = Preflight::ofBundle(
        *details, std::nullopt, QDateTime::currentDateTimeUtc().date(), row.track);
    if (!findings.problems.isEmpty())
        throw Preflight::Refused(findings.problems);
    co_return details;
}

bool isOnTrackAsAsked(const QList<TrackRelease> &track, qint64 versionCode,
                      const ReleaseOptions &release) {
    const std::optional<double> share =
        release.draft ? std::nullopt : ReleaseRules::rolloutOf(release.rolloutPercent);
    for (const TrackRelease &held : track) {
        if (!held.versionCodes.contains(versionCode))
            continue;
        // A name asked for is the one Play shows; without one, Play names the release itself.
        if (release.name && held.name != release.name)
            return false;
        if (release.draft)
            return held.status == QLatin1String("draft");
        if (!share)
            return held.status == QLatin1String("completed");
        return held.status == QLatin1String("inProgress") && held.userFraction &&
               std::round(ReleaseRules::percentOf(*held.userFraction) * 100) ==
                   std::round(*share * 100);
    }
    return false;
}

Options optionsOf(const BuildItem &row) {
    Options options;
    options.release = ReleaseRules::releaseOf(row);
    options.changesNotSentForReview = row.changesNotSentForReview.value_or(false);
    options.confirmOnTrack = true;
    options.knownVersionCode = row.versionCode;
    return options;
}

bool answersCommitRefusal(const BuildItem &row) {
    // Refused at the commit, the bundle stayed with Play: its answer sends it no second time.
    if (row.status != BuildItem::Status::failed || !row.refusal)
        return false;
    const Refusal::Kind kind = row.refusal->kind();
    return kind == Refusal::draftApp || kind == Refusal::reviewNotAutomatic ||
           kind == Refusal::reviewIsAutomatic;
}

BuildItem sendingRow(BuildItem row, const QString &track) {
    row.status = BuildItem::Status::uploading;
    row.track = track;
    row.refusal.reset();
    row.googleMessage.reset();
    return row;
}

BuildItem sentRow(BuildItem row, const Sent &sent) {
    row.status = BuildItem::Status::sent;
    row.date = BuildItem::nowToTheSecond();
    row.versionCode = sent.versionCode;
    if (sent.appName)
        row.appName = sent.appName;
    if (sent.details)
        row = Preflight::withDetails(std::move(row), *sent.details);
    if (sent.defaultLanguage && row.releaseNotesByLanguage && !row.releaseNotes &&
        row.releaseNotesByLanguage->contains(*sent.defaultLanguage)) {
        row.releaseNotes = row.releaseNotesByLanguage->take(*sent.defaultLanguage);
        if (row.releaseNotesByLanguage->isEmpty())
            row.releaseNotesByLanguage.reset();
    }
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

BuildItem dryRunRow(BuildItem row, const QString &track) {
    row = sendingRow(std::move(row), track);
    row.id = QUuid::createUuid();
    row.date = BuildItem::nowToTheSecond();
    row.detail.reset();
    row.sameBundle.reset();
    return row;
}

BuildItem validatedRow(BuildItem row, const Sent &sent) {
    row = sentRow(std::move(row), sent);
    row.status = BuildItem::Status::validated;
    return row;
}

BuildItem validatedRow(BuildItem row, const std::exception &failure) {
    row = failedRow(std::move(row), failure);
    row.status = BuildItem::Status::validated;
    row.date = BuildItem::nowToTheSecond();
    return row;
}

QString validatedText() {
    return QCoreApplication::translate("SendPipeline",
                                       "Google Play accepterait cet envoi (rien n'a été publié)");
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
    case PlayPublisherError::Kind::permissionDenied:
        return Refusal::permissionDenied;
    case PlayPublisherError::Kind::apiDisabled:
        return Refusal::apiDisabled;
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
    case Refusal::permissionDenied:
    case Refusal::apiDisabled:
    case Refusal::unknown:
        return Action::none;
    }
    return Action::none;
}

bool canSendAgain(const BuildItem &row) {
    // A dry run's row only says what Play would have said: the bundle's own row is the one
    // to send.
    if (row.move || row.status == BuildItem::Status::validated)
        return false;
    // Play never takes a version code twice: the same bundle can only be refused again. An app
    // Play does not know must first be created in the Play Console: sending again changes
    // nothing before that.
    return !(row.status == BuildItem::Status::failed && row.refusal &&
             (row.refusal->kind() == Refusal::versionCodeUsed ||
              row.refusal->kind() == Refusal::packageNotFound));
}

bool isHeldForReview(const BuildItem &row) {
    return row.status == BuildItem::Status::sent && row.changesNotSentForReview.value_or(false);
}

bool canVerify(const BuildItem &row) {
    // A send's row or a move's: both may have reached Play without anything confirming it.
    if (row.status != BuildItem::Status::failed || !row.versionCode || !row.refusal)
        return false;
    switch (row.refusal->kind()) {
    case Refusal::interrupted:
    case Refusal::commitUnconfirmed:
    case Refusal::notConfirmed:
        return true;
    default:
        return false;
    }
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
                    QCoreApplication::translate(
                        "SendPipeline", "La version %1 n'est pas sur le canal %2 de Google Play : "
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
        row.detail =
            QCoreApplication::translate("SendPipeline",
                                        "Vérification sur Google Play impossible (%1). Réessaie de "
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
