#include "intakecontroller.h"

#include "aabinspector.h"
#include "buildlistmodel.h"
#include "error.h"
#include "playtrack.h"

#include <QDateTime>
#include <QMetaObject>

IntakeController::IntakeController(BuildListModel &items, QObject *parent)
    : QObject(parent)
    , m_items(items) {
    m_pool.setMaxThreadCount(parallelInspections);
}

IntakeController::~IntakeController() {
    m_pool.clear();
    m_pool.waitForDone();
}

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
            Q_EMIT message(tr("Ce fichier n'est pas un .aab"));
            continue;
        }
        Q_EMIT message(std::nullopt);
        bundles.append(url);
    }
    if (bundles.isEmpty())
        return;
    auto batch = std::make_shared<Batch>();
    batch->outcomes.resize(bundles.size());
    const bool wasBusy = isBusy();
    m_batches.append(batch);
    if (!wasBusy)
        Q_EMIT busyChanged(true);
    // Started in the order given, so that the rows on top come first.
    for (qsizetype index = 0; index < bundles.size(); ++index) {
        m_pool.start([this, batch, index, url = bundles.at(index)] {
            Outcome outcome;
            try {
                outcome = AABInspector::inspect(url);
            } catch (const std::exception &e) {
                outcome = describe(e);
            }
            // Back on the interface thread, where the list is changed. The destructor waits for
            // this task before the object goes.
            QMetaObject::invokeMethod(
                this,
                [this, batch, index, outcome = std::move(outcome)]() mutable {
                    inspected(batch, index, std::move(outcome));
                },
                Qt::QueuedConnection);
        });
    }
}

bool IntakeController::waitUntilInspected(std::chrono::milliseconds bound) {
    return m_pool.waitForDone(int(bound.count()));
}

void IntakeController::inspected(const std::shared_ptr<Batch> &batch, qsizetype index,
                                 Outcome outcome) {
    batch->outcomes[index] = std::move(outcome);
    // Taken in after the other outcomes already posted: those that ended together come in
    // together.
    if (std::exchange(m_takeInPosted, true))
        return;
    QMetaObject::invokeMethod(this, &IntakeController::takeInInspected, Qt::QueuedConnection);
}

namespace {

BuildItem readyRow(const AABInfo &info, const QDateTime &date) {
    BuildItem item;
    item.id = QUuid::createUuid();
    item.packageName = info.applicationId;
    item.versionCode = info.versionCode;
    item.versionName = info.versionName;
    item.filePath = info.fileURL.toLocalFile();
    item.track = PlayTrack(PlayTrack::internalTest).apiName();
    item.status = BuildItem::Status::ready;
    item.date = date;
    return item;
}

} // namespace

void IntakeController::takeInInspected() {
    m_takeInPosted = false;
    // The history keeps whole seconds; so does the list, so that a restart shows the same date.
    const QDateTime date = BuildItem::nowToTheSecond();
    QList<QUuid> added;
    for (qsizetype b = 0; b < m_batches.size(); ++b) {
        const std::shared_ptr<Batch> batch = m_batches.at(b);
        // The outcomes in the order given, up to the first still being inspected.
        QList<BuildItem> rows;
        for (; batch->taken < batch->outcomes.size() && batch->outcomes.at(batch->taken);
             ++batch->taken) {
            const Outcome &outcome = *batch->outcomes.at(batch->taken);
            if (const auto *text = std::get_if<QString>(&outcome))
                Q_EMIT message(*text);
            else
                rows.append(readyRow(std::get<AABInfo>(outcome), date));
            batch->outcomes[batch->taken].reset();
        }
        if (rows.isEmpty())
            continue;
        // Below the batch's previous row, wherever newer rows have pushed it; the first ones on
        // top, below the rows of later batches.
        int at = batch->previous.isNull() ? batch->rowsOfLaterBatches
                                          : m_items.indexOf(batch->previous) + 1;
        at = qBound(0, at, m_items.rowCount());
        const bool first = batch->previous.isNull();
        batch->previous = rows.constLast().id;
        for (const BuildItem &row : std::as_const(rows))
            added.append(row.id);
        if (first) {
            for (qsizetype o = 0; o < b; ++o) {
                if (m_batches.at(o)->previous.isNull())
                    m_batches.at(o)->rowsOfLaterBatches += int(rows.size());
            }
        }
        m_items.insertItems(at, std::move(rows));
    }
    const qsizetype ended = m_batches.removeIf(
        [](const std::shared_ptr<Batch> &batch) { return batch->taken == batch->outcomes.size(); });
    if (!added.isEmpty()) {
        Q_EMIT listChanged();
        for (const QUuid &id : std::as_const(added))
            Q_EMIT rowAdded(id);
    }
    if (ended > 0 && m_batches.isEmpty())
        Q_EMIT busyChanged(false);
}
