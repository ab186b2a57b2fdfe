#include "sendcontroller.h"

#include "buildlistmodel.h"
#include "googleauth.h"
#include "playpublisher.h"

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
    std::optional<QString> appName;
    qint64 versionCode = 0;
    try {
        // Waits for the credential store as long as it takes (an unlock prompt): the row
        // keeps "Préparation…" meanwhile.
        const QString token = co_await GoogleAuth::shared().accessToken();
        const PlayPublisher publisher(token);
        const QUrl aab = QUrl::fromLocalFile(snapshot.filePath);
        const QString package = snapshot.packageName;

        post(QStringLiteral("Création d'une révision…"));
        const QString editId = co_await publisher.insertEdit(package);

        try {
            appName = co_await publisher.fetchAppName(package, editId);
        } catch (const std::exception &) {
            // The title is only shown; a send does not fail for want of it.
            appName.reset();
        }

        post(QStringLiteral("Upload de l'AAB…"));
        auto onProgress = [fraction](qint64 sent, qint64 total) {
            if (total > 0)
                fraction(double(sent) / double(total));
        };
        fraction(0.0);
        versionCode = co_await publisher.uploadBundle(aab, package, editId, onProgress);
        fraction(std::nullopt);

        post(QStringLiteral("Assignation au canal ") + PlayTrack::label(snapshot.track) +
             QStringLiteral("…"));
        co_await publisher.assignTrack(package, editId, versionCode, snapshot.track);

        post(QStringLiteral("Validation…"));
        co_await publisher.commit(package, editId);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    if (!self)
        co_return;

    m_items.setUploadFraction(id, std::nullopt);
    // The list may have changed while the send ran: the row is looked up again by its id.
    const int row = m_items.indexOf(id);
    if (row >= 0) {
        BuildItem item = m_items.items().at(row);
        if (failure) {
            item.status = BuildItem::Status::failed;
            item.detail = failure;
        } else {
            item.status = BuildItem::Status::sent;
            const QDateTime now = QDateTime::currentDateTimeUtc();
            item.date = now.addMSecs(-now.time().msec());
            item.versionCode = versionCode;
            if (appName)
                item.appName = appName;
            item.detail.reset();
        }
        m_items.replace(row, item);
        Q_EMIT listChanged();
    }
    setProgress(id, std::nullopt);
    m_running.remove(id);
    if (!isSending())
        Q_EMIT isSendingChanged();
}
