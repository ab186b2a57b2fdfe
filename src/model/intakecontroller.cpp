#include "intakecontroller.h"

#include "aabinspector.h"
#include "buildlistmodel.h"
#include "playtrack.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>
#include <variant>

IntakeController::IntakeController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

void IntakeController::takeIn(const QUrl &url) {
    // The window only offers local files; anything else reaching here (a link dropped beside
    // files, an address on the command line) is not taken in.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return;
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension != QLatin1String("aab")) {
        Q_EMIT message(QStringLiteral("Ce fichier n'est pas un .aab"));
        return;
    }
    Q_EMIT message(std::nullopt);
    run(url);
}

void IntakeController::takeIn(const QList<QUrl> &urls) {
    for (const QUrl &url : urls)
        takeIn(url);
}

QCoro::Task<> IntakeController::run(QUrl url) {
    QPointer<IntakeController> self(this);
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
    if (const auto *text = std::get_if<QString>(outcome.get())) {
        Q_EMIT message(*text);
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
    Q_EMIT listChanged();
}
