#include "aabinspector.h"
#include "appmodel.h"
#include "storage.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>
#include <variant>

void AppModel::handleDroppedFile(const QUrl &url) {
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension != QLatin1String("aab")) {
        setDropError(QStringLiteral("Ce fichier n'est pas un .aab"));
        return;
    }
    setDropError(std::nullopt);
    runIntake(url);
}

QCoro::Task<> AppModel::runIntake(QUrl url) {
    QPointer<AppModel> self(this);
    // The inspection waits for a child process: it runs on the thread pool, and its outcome
    // comes back here, on the interface thread, where the list is changed.
    using Outcome = std::variant<AABInfo, QString>;
    // The outcome travels through a shared slot rather than as the awaited value: GCC 12
    // destroys a non-trivial value returned by co_await twice in some forms.
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> inspection = QtConcurrent::run([url, outcome] {
        try {
            *outcome = AABInspector::inspect(url);
        } catch (const std::exception &e) {
            *outcome = describe(e);
        }
    });
    co_await inspection;
    if (!self)
        co_return;
    if (const auto *message = std::get_if<QString>(outcome.get())) {
        setDropError(*message);
        co_return;
    }
    const AABInfo &info = std::get<AABInfo>(*outcome);
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = info.applicationId;
    item.versionCode = info.versionCode;
    item.versionName = info.versionName;
    item.filePath = info.fileURL.toLocalFile();
    item.track = PlayTrack(PlayTrack::internalTest).rawValue();
    item.status = BuildItem::Status::ready;
    // The history keeps whole seconds; so does the list, so that a restart shows the same date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item.date = now.addMSecs(-now.time().msec());
    m_items.insertAtFront(item);
    Q_EMIT itemsChanged();
    save();
}

void AppModel::openFilePicker() {
    Q_EMIT filePickerRequested();
}

void AppModel::handlePickedFiles(const QList<QUrl> &urls) {
    for (const QUrl &url : urls)
        handleDroppedFile(url);
}
