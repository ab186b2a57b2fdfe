#include "intakecontroller.h"

#include "aabinspector.h"
#include "buildlistmodel.h"
#include "playtrack.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent>
#include <deque>
#include <memory>
#include <variant>

IntakeController::IntakeController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {}

void IntakeController::takeIn(const QUrl &url) {
    takeIn(QList<QUrl>{url});
}

void IntakeController::takeIn(const QList<QUrl> &urls) {
    QList<QUrl> bundles;
    for (const QUrl &url : urls) {
        // The window only offers local files; anything else reaching here (a link dropped beside
        // files, an address on the command line) is not taken in.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        const QString name = url.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        if (extension != QLatin1String("aab")) {
            Q_EMIT message(QStringLiteral("Ce fichier n'est pas un .aab"));
            continue;
        }
        Q_EMIT message(std::nullopt);
        bundles.append(url);
    }
    if (bundles.isEmpty())
        return;
    auto batch = std::make_shared<Batch>();
    m_batches.append(batch);
    run(bundles, batch);
}

namespace {

// The inspection's outcome travels through a shared slot rather than as the awaited value: GCC
// 12 destroys a non-trivial value returned by co_await twice in some forms.
using Outcome = std::variant<AABInfo, QString>;

struct Inspection {
    std::shared_ptr<Outcome> outcome;
    QFuture<void> done;
};

// The inspection waits for a child process: it runs on the thread pool.
Inspection startInspection(const QUrl &url) {
    Inspection inspection{std::make_shared<Outcome>(), {}};
    inspection.done = QtConcurrent::run([url, outcome = inspection.outcome] {
        try {
            *outcome = AABInspector::inspect(url);
        } catch (const std::exception &e) {
            *outcome = describe(e);
        }
    });
    return inspection;
}

// How many files of a batch are inspected ahead of the one awaited.
constexpr qsizetype inspectedAhead = 4;

} // namespace

QCoro::Task<> IntakeController::run(QList<QUrl> urls, std::shared_ptr<Batch> batch) {
    QPointer<IntakeController> self(this);
    std::deque<Inspection> running;
    qsizetype next = 0;
    // The batch's last row so far: the next one goes just below it.
    QUuid previous;
    while (next < urls.size() || !running.empty()) {
        while (next < urls.size() && qsizetype(running.size()) < inspectedAhead)
            running.push_back(startInspection(urls.at(next++)));
        Inspection inspection = std::move(running.front());
        running.pop_front();
        co_await inspection.done;
        if (!self)
            co_return;
        // The outcome comes back here, on the interface thread, where the list is changed.
        if (const auto *text = std::get_if<QString>(inspection.outcome.get())) {
            Q_EMIT message(*text);
            continue;
        }
        const AABInfo &info = std::get<AABInfo>(*inspection.outcome);
        BuildItem item;
        item.id = QUuid::createUuid();
        item.packageName = info.applicationId;
        item.versionCode = info.versionCode;
        item.versionName = info.versionName;
        item.filePath = info.fileURL.toLocalFile();
        item.track = PlayTrack(PlayTrack::internalTest).apiName();
        item.status = BuildItem::Status::ready;
        // The history keeps whole seconds; so does the list, so that a restart shows the same
        // date.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        item.date = now.addMSecs(-now.time().msec());
        // Below the batch's previous row, wherever newer rows have pushed it; the first one on
        // top, below the rows of later batches.
        int at = previous.isNull() ? batch->rowsOfLaterBatches : m_items.indexOf(previous) + 1;
        at = qBound(0, at, m_items.rowCount());
        m_items.insertAt(at, item);
        previous = item.id;
        batch->started = true;
        for (const std::shared_ptr<Batch> &older : std::as_const(m_batches)) {
            if (older == batch)
                break;
            if (!older->started)
                ++older->rowsOfLaterBatches;
        }
        Q_EMIT listChanged();
        Q_EMIT rowAdded(item.id);
        if (!self)
            co_return;
    }
    if (self)
        m_batches.removeOne(batch);
}
