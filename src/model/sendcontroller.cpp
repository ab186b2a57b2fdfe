#include "sendcontroller.h"

#include "accountcontroller.h"
#include "buildlistmodel.h"
#include "http.h"
#include "preflight.h"
#include "preflightcontroller.h"
#include "releaserules.h"
#include "rowoperation.h"
#include "sendpipeline.h"
#include "trackscontroller.h"

#include <QPointer>
#include <exception>

namespace {

QCoro::Task<bool> answered(bool proceed) {
    co_return proceed;
}

} // namespace

SendController::SendController(BuildListModel &items, const AccountController &account,
                               QObject *parent)
    : QObject(parent)
    , m_items(items)
    , m_account(account) {}

void SendController::setSelectedTrack(PlayTrack track) {
    if (track == m_selectedTrack)
        return;
    m_selectedTrack = track;
    Q_EMIT selectedTrackChanged();
}

void SendController::setSelectedTrackRaw(const QString &raw) {
    if (const auto track = PlayTrack::fromApiName(raw))
        setSelectedTrack(*track);
}

void SendController::send(const QString &id) {
    send(QUuid::fromString(id));
}

void SendController::send(const QUuid &id) {
    if (!id.isNull() && m_account.isSignedIn())
        send(id, m_selectedTrack);
}

void SendController::runAction(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull() && m_account.isSignedIn())
        runAction(uuid);
}

void SendController::verify(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull() && m_account.isSignedIn())
        verify(uuid);
}

void SendController::cancel(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    const auto found = m_cancels.constFind(uuid);
    if (found == m_cancels.constEnd())
        return;
    (*found)->cancel();
    // A question the send still waits on goes with it.
    if (m_preflight)
        m_preflight->withdraw(uuid);
}

QString SendController::waitingText() {
    return tr("En attente de ta confirmation…");
}

bool SendController::setReleaseChoices(const QString &id, const QString &notes,
                                       double rolloutPercent) {
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && setReleaseChoices(uuid, notes, rolloutPercent);
}

int SendController::maxReleaseNotesLength() {
    return ReleaseRules::maxNotesLength;
}

int SendController::releaseNotesLength(const QString &notes) {
    return int(ReleaseRules::notesLength(notes));
}

void SendController::setProgress(const QUuid &id, const std::optional<QString> &text) {
    m_items.setProgress(id, text);
    Q_EMIT progressChanged();
}

void SendController::send(const QUuid &id, PlayTrack track) {
    const int row = m_items.indexOf(id);
    if (row < 0 || isBusy(id) || !SendPipeline::canSendAgain(m_items.items().at(row)) ||
        m_items.isBlocked(id))
        return;
    if (const auto problem = trackProblem(m_items.items().at(row), track)) {
        // Nothing asked of Play: the row keeps its track and says which ones the app has.
        m_items.replace(row, SendPipeline::failedRow(m_items.items().at(row), *problem));
        Q_EMIT listChanged();
        return;
    }
    const BuildItem sending = SendPipeline::sendingRow(m_items.items().at(row), track.apiName());
    SendPipeline::Options options = SendPipeline::optionsOf(sending);
    options.reuseHeldBundle = SendPipeline::answersCommitRefusal(m_items.items().at(row));
    m_items.replace(row, sending);
    const bool wasSending = isSending();
    m_running.insert(id);
    // Saved now: if the program ends before the send does, the start-up repair turns this
    // row into failed "Envoi interrompu".
    Q_EMIT listChanged();
    setProgress(id, tr("Préparation…"));
    if (!wasSending)
        Q_EMIT isSendingChanged();
    run(sending, std::move(options));
}

QCoro::Task<> SendController::run(BuildItem snapshot, SendPipeline::Options options) {
    QPointer<SendController> self(this);
    const QUuid id = snapshot.id;
    auto cancel = std::make_shared<Http::CancelToken>();
    m_cancels.insert(id, cancel);
    auto post = [self, id](const QString &text) {
        if (self)
            self->setProgress(id, text);
    };
    auto fraction = [self, id](std::optional<double> value) {
        if (self)
            self->m_items.setUploadFraction(id, value);
    };

    // Named values: GCC 12 destroys a braced temporary passed to a coroutine twice.
    SendPipeline::Observer observer;
    observer.progress = post;
    observer.uploadFraction = fraction;
    if (m_preflight) {
        observer.confirmWarnings = [self, preflight = QPointer<PreflightController>(m_preflight),
                                    id, cancel](QStringList warnings) {
            if (cancel->isCancelled())
                return answered(false);
            // The row says what it waits for: nothing more goes to Play before the answer.
            if (self)
                self->setProgress(id, waitingText());
            return preflight ? preflight->confirm(id, std::move(warnings)) : answered(true);
        };
    }
    options.lastSent = Preflight::lastSentOf(m_items.items(), snapshot);
    // Written already (send() saved it): a sign-in that fails fails the row.
    auto start = [snapshot, options] { return RowOperation::SendStart{snapshot, options}; };
    auto sending = RowOperation::send(RowOperation::tokenSource(), start,
                                      RowOperation::WriteRow::beforeToken, observer, cancel);
    const RowOperation::Outcome outcome = co_await sending;
    if (!self)
        co_return;

    m_items.setUploadFraction(id, std::nullopt);
    // The list may have changed while the send ran: the row is looked up again by its id.
    const int row = m_items.indexOf(id);
    if (row >= 0) {
        m_items.replace(row, outcome.row);
        Q_EMIT listChanged();
    }
    setProgress(id, std::nullopt);
    m_running.remove(id);
    m_cancels.remove(id);
    if (!isSending())
        Q_EMIT isSendingChanged();
    if (outcome.signInRevoked)
        Q_EMIT signInRevoked();
}

void SendController::runAction(const QUuid &id) {
    const int row = m_items.indexOf(id);
    if (row < 0 || isBusy(id))
        return;
    const BuildItem item = m_items.items().at(row);
    const SendPipeline::Action action = SendPipeline::actionFor(item);
    if (action == SendPipeline::Action::none)
        return;
    if (action == SendPipeline::Action::verifyOnPlay) {
        verify(id);
        return;
    }
    // The refused send's own track, whatever the track choice says now: the answer is to that
    // refusal.
    const auto track = PlayTrack::fromApiName(item.track);
    if (!track)
        return;
    m_items.replace(row, SendPipeline::withActionChoice(item, action));
    send(id, *track);
}

void SendController::verify(const QUuid &id) {
    const int row = m_items.indexOf(id);
    if (row < 0 || isBusy(id) || !SendPipeline::canVerify(m_items.items().at(row)))
        return;
    const BuildItem item = m_items.items().at(row);
    // Shown as busy, not saved: a quit meanwhile leaves the row on disk as it was.
    BuildItem looking = item;
    looking.status = BuildItem::Status::uploading;
    m_items.replace(row, looking);
    m_verifying.insert(id);
    setProgress(id, tr("Vérification sur Google Play…"));
    runVerify(item);
}

QCoro::Task<> SendController::runVerify(BuildItem snapshot) {
    QPointer<SendController> self(this);
    const QUuid id = snapshot.id;

    auto cancel = std::make_shared<Http::CancelToken>();
    m_cancels.insert(id, cancel);
    auto looking = RowOperation::verify(RowOperation::tokenSource(), snapshot, cancel);
    const RowOperation::Outcome outcome = co_await looking;
    if (!self)
        co_return;

    const int row = m_items.indexOf(id);
    if (row >= 0) {
        m_items.replace(row, outcome.row);
        Q_EMIT listChanged();
    }
    setProgress(id, std::nullopt);
    m_verifying.remove(id);
    m_cancels.remove(id);
    if (outcome.signInRevoked)
        Q_EMIT signInRevoked();
}

bool SendController::setReleaseChoices(const QUuid &id, const QString &notes,
                                       double rolloutPercent) {
    const int row = m_items.indexOf(id);
    if (row < 0 || isBusy(id))
        return false;
    const BuildItem &item = m_items.items().at(row);
    if (item.status == BuildItem::Status::sent || item.status == BuildItem::Status::uploading)
        return false;
    const auto chosen = ReleaseRules::withChoices(item, notes, rolloutPercent);
    const auto *changed = std::get_if<BuildItem>(&chosen);
    if (!changed)
        return false;
    if (*changed == item)
        return true;
    m_items.replace(row, *changed);
    Q_EMIT listChanged();
    return true;
}

QVariantMap SendController::releaseNotesByLanguage(const QString &id) const {
    const int row = m_items.indexOf(QUuid::fromString(id));
    QVariantMap byLanguage;
    if (row < 0 || !m_items.items().at(row).releaseNotesByLanguage)
        return byLanguage;
    const QMap<QString, QString> &kept = *m_items.items().at(row).releaseNotesByLanguage;
    for (auto text = kept.cbegin(); text != kept.cend(); ++text)
        byLanguage.insert(text.key(), text.value());
    return byLanguage;
}

QString SendController::releaseName(const QString &id) const {
    const int row = m_items.indexOf(QUuid::fromString(id));
    return row < 0 ? QString() : m_items.items().at(row).releaseName.value_or(QString());
}

void SendController::readListingLanguages(const QString &id) {
    const int row = m_items.indexOf(QUuid::fromString(id));
    if (row < 0)
        return;
    if (!m_account.isSignedIn()) {
        Q_EMIT listingLanguagesRead(id, {},
                                    tr("connecte-toi à Google pour les lire"));
        return;
    }
    runListingLanguages(id, m_items.items().at(row).packageName);
}

QCoro::Task<> SendController::runListingLanguages(QString id, QString packageName) {
    QPointer<SendController> self(this);
    QStringList languages;
    QString error;
    bool revoked = false;
    try {
        auto asking = RowOperation::tokenSource()();
        const QString token = co_await asking;
        const PlayPublisher publisher(token);
        auto reading = publisher.readListingLanguages(packageName);
        const ListingLanguages listing = co_await reading;
        languages = listing.languages;
    } catch (const std::exception &e) {
        error = describe(e);
        revoked = RowOperation::isSignInRevoked(e);
    }
    if (!self)
        co_return;
    Q_EMIT listingLanguagesRead(id, languages, error);
    if (revoked)
        Q_EMIT signInRevoked();
}

bool SendController::setRelease(const QString &id, const QString &notes,
                                const QVariantMap &notesByLanguage, const QString &name,
                                double rolloutPercent) {
    const int row = m_items.indexOf(QUuid::fromString(id));
    if (row < 0 || isBusy(QUuid::fromString(id)))
        return false;
    const BuildItem &item = m_items.items().at(row);
    if (item.status == BuildItem::Status::sent || item.status == BuildItem::Status::uploading)
        return false;
    ReleaseRules::NotesByLanguage byLanguage;
    for (auto text = notesByLanguage.cbegin(); text != notesByLanguage.cend(); ++text)
        byLanguage.insert(text.key(), text.value().toString());
    const auto chosen = ReleaseRules::withChoices(item, notes, byLanguage, name, rolloutPercent);
    const auto *changed = std::get_if<BuildItem>(&chosen);
    if (!changed)
        return false;
    if (*changed == item)
        return true;
    m_items.replace(row, *changed);
    Q_EMIT listChanged();
    return true;
}

int SendController::maxReleaseNameLength() {
    return ReleaseRules::maxNameLength;
}

int SendController::releaseNameLength(const QString &name) {
    return int(ReleaseRules::nameLength(name));
}

void SendController::validate(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull() && m_account.isSignedIn())
        validate(uuid, m_selectedTrack);
}

bool SendController::canValidate(const QString &id) const {
    const QUuid uuid = QUuid::fromString(id);
    const int row = m_items.indexOf(uuid);
    if (row < 0 || isBusy(uuid))
        return false;
    const BuildItem &item = m_items.items().at(row);
    return !item.move && item.status != BuildItem::Status::validated &&
           item.status != BuildItem::Status::uploading;
}

void SendController::validate(const QUuid &id, PlayTrack track) {
    if (!canValidate(id.toString(QUuid::WithoutBraces)))
        return;
    const int row = m_items.indexOf(id);
    const BuildItem item = m_items.items().at(row);
    const BuildItem dryRun = SendPipeline::dryRunRow(item, track.apiName());
    if (const auto problem = trackProblem(item, track)) {
        m_items.insertAtFront(SendPipeline::validatedRow(dryRun, Error(*problem)));
        Q_EMIT listChanged();
        return;
    }
    SendPipeline::Options options = SendPipeline::optionsOf(dryRun);
    options.validateOnly = true;
    options.lastSent = Preflight::lastSentOf(m_items.items(), dryRun);
    // The row checked is shown busy, not saved: a quit meanwhile leaves it on disk as it was,
    // and nothing of the dry run.
    BuildItem looking = item;
    looking.status = BuildItem::Status::uploading;
    m_items.replace(row, looking);
    m_verifying.insert(id);
    setProgress(id, tr("Préparation…"));
    runValidate(item, dryRun, std::move(options));
}

QCoro::Task<> SendController::runValidate(BuildItem source, BuildItem dryRun,
                                          SendPipeline::Options options) {
    QPointer<SendController> self(this);
    const QUuid id = source.id;
    auto cancel = std::make_shared<Http::CancelToken>();
    m_cancels.insert(id, cancel);
    SendPipeline::Observer observer;
    observer.progress = [self, id](const QString &text) {
        if (self)
            self->setProgress(id, text);
    };
    observer.uploadFraction = [self, id](std::optional<double> value) {
        if (self)
            self->m_items.setUploadFraction(id, value);
    };
    if (m_preflight) {
        observer.confirmWarnings = [preflight = QPointer<PreflightController>(m_preflight),
                                    id](QStringList warnings) {
            return preflight ? preflight->confirm(id, std::move(warnings)) : answered(true);
        };
    }
    auto start = [dryRun, options] { return RowOperation::SendStart{dryRun, options}; };
    auto checking = RowOperation::send(RowOperation::tokenSource(), start,
                                       RowOperation::WriteRow::beforeToken, observer, cancel);
    const RowOperation::Outcome outcome = co_await checking;
    if (!self)
        co_return;

    m_items.setUploadFraction(id, std::nullopt);
    const int row = m_items.indexOf(id);
    if (row >= 0)
        m_items.replace(row, source);
    if (outcome.keep)
        m_items.insertAtFront(outcome.row);
    if (row >= 0 || outcome.keep)
        Q_EMIT listChanged();
    setProgress(id, std::nullopt);
    m_verifying.remove(id);
    m_cancels.remove(id);
    if (outcome.signInRevoked)
        Q_EMIT signInRevoked();
}

std::optional<QString> SendController::trackProblem(const BuildItem &row,
                                                    const PlayTrack &track) const {
    if (!m_tracks)
        return std::nullopt;
    return m_tracks->unknownTrackProblem(row.packageName, track.apiName());
}
