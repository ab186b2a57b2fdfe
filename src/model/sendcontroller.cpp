#include "sendcontroller.h"

#include "buildlistmodel.h"
#include "googleauth.h"
#include "sendpipeline.h"

#include <QPointer>

SendController::SendController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

void SendController::setProgress(const QUuid &id, const std::optional<QString> &text) {
    m_items.setProgress(id, text);
    Q_EMIT progressChanged();
}

void SendController::send(const QUuid &id, PlayTrack track) {
    const int row = m_items.indexOf(id);
    if (row < 0 || m_running.contains(id))
        return;
    BuildItem sending = m_items.items().at(row);
    sending.status = BuildItem::Status::uploading;
    sending.track = track.rawValue();
    m_items.replace(row, sending);
    const bool wasSending = isSending();
    m_running.insert(id);
    // Saved now: if the program ends before the send does, the start-up repair turns this
    // row into failed "Envoi interrompu".
    Q_EMIT listChanged();
    setProgress(id, QStringLiteral("Préparation…"));
    if (!wasSending)
        Q_EMIT isSendingChanged();
    run(sending);
}

QCoro::Task<> SendController::run(BuildItem snapshot) {
    QPointer<SendController> self(this);
    const QUuid id = snapshot.id;
    auto post = [self, id](const QString &text) {
        if (self)
            self->setProgress(id, text);
    };
    auto fraction = [self, id](std::optional<double> value) {
        if (self)
            self->m_items.setUploadFraction(id, value);
    };

    std::optional<QString> failure;
    bool revoked = false;
    SendPipeline::Sent sent;
    try {
        // Waits for the credential store as long as it takes (an unlock prompt): the row
        // keeps "Préparation…" meanwhile.
        const QString token = co_await GoogleAuth::shared().accessToken();
        // A named observer: GCC 12 destroys a braced temporary passed to a coroutine twice.
        const SendPipeline::Observer observer{post, fraction};
        sent = co_await SendPipeline::publish(token, snapshot, observer);
    } catch (const GoogleAuthError &e) {
        failure = e.description();
        revoked = e.kind() == GoogleAuthError::Kind::grantRevoked;
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;

    m_items.setUploadFraction(id, std::nullopt);
    // The list may have changed while the send ran: the row is looked up again by its id.
    const int row = m_items.indexOf(id);
    if (row >= 0) {
        const BuildItem item = m_items.items().at(row);
        m_items.replace(row, failure ? SendPipeline::failedRow(item, *failure)
                                     : SendPipeline::sentRow(item, sent));
        Q_EMIT listChanged();
    }
    setProgress(id, std::nullopt);
    m_running.remove(id);
    if (!isSending())
        Q_EMIT isSendingChanged();
    if (revoked)
        Q_EMIT signInRevoked();
}
