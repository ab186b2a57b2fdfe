#include "appmodel.h"
#include "googleauth.h"
#include "playpublisher.h"

#include <QPointer>

void AppModel::send(const BuildItem &item) {
    if (!m_isSignedIn)
        return;
    const int row = m_items.indexOf(item.id);
    if (row < 0)
        return;
    BuildItem sending = m_items.items().at(row);
    sending.status = BuildItem::Status::uploading;
    sending.track = m_selectedTrack.rawValue();
    m_items.replace(row, sending);
    Q_EMIT itemsChanged();
    setProgress(item.id, QStringLiteral("Préparation…"));
    // The pipeline reads the package, the file and the track from this copy only, so that
    // later changes to the list or to the selected track do not affect it.
    runSend(sending);
}

void AppModel::send(const QString &id) {
    const int row = m_items.indexOf(QUuid::fromString(id));
    if (row >= 0)
        send(m_items.items().at(row));
}

QCoro::Task<> AppModel::runSend(BuildItem snapshot) {
    QPointer<AppModel> self(this);
    const QUuid id = snapshot.id;
    auto post = [self, id](const QString &text) {
        if (self)
            self->setProgress(id, text);
    };

    std::optional<QString> failure;
    std::optional<QString> appName;
    qint64 versionCode = 0;
    try {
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
        auto onProgress = [self, id](qint64 sent, qint64 total) {
            if (self && total > 0)
                self->m_items.setUploadFraction(id, double(sent) / double(total));
        };
        if (self)
            m_items.setUploadFraction(id, 0.0);
        versionCode = co_await publisher.uploadBundle(aab, package, editId, onProgress);
        if (self)
            m_items.setUploadFraction(id, std::nullopt);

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
        Q_EMIT itemsChanged();
        save();
    }
    setProgress(id, std::nullopt);
}
