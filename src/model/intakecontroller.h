#pragma once

#include "aabinfo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class BuildListModel;

// Taking bundles in: a dropped, picked, handed-over or command-line file is inspected off the
// interface thread and becomes a ready row at the front of the list. Files given together come
// in the order given, the first on top, above every older row; a later batch comes above them.
//
// Files arrive in bursts (a drop of hundreds, a hand-over of up to a thousand): their
// inspections run on a small pool of their own, so that they never starve the shared pool (the
// history's reading, the pre-flight), and what they found goes into the list once per turn of
// the event loop, as one insertion per batch, never one move of the whole list per file.
class IntakeController : public QObject {
    Q_OBJECT

public:
    explicit IntakeController(BuildListModel &items, QObject *parent = nullptr);
    // Inspections not started are dropped; those under way are waited for.
    ~IntakeController() override;

    // Takes in one file. Addresses that are not local files (web links) are ignored; a file
    // without the .aab extension is refused with a message.
    void takeIn(const QUrl &url);
    // Dropped or picked files, in the order given.
    Q_INVOKABLE void takeIn(const QList<QUrl> &urls);
    // Asks the window for its file-open dialog; it answers with takeIn().
    Q_INVOKABLE void openFilePicker() { Q_EMIT filePickerRequested(); }

    // True from a takeIn() with bundles until the last of its rows is in the list.
    [[nodiscard]] bool isBusy() const { return !m_batches.isEmpty(); }
    // For tests: waits until every inspection handed to the pool has ended, at most `bound`;
    // their rows come in at the next turns of the event loop.
    bool waitUntilInspected(std::chrono::milliseconds bound);

    // How many bundles are inspected at once.
    static constexpr int parallelInspections = 4;

Q_SIGNALS:
    void filePickerRequested();
    // The message line's new text; nullopt clears it.
    void message(const std::optional<QString> &text);
    // Rows were added; the list is to be saved.
    void listChanged();
    // This row was just taken in (after listChanged).
    void rowAdded(const QUuid &id);
    // A burst begins (busy) or its last row is in (not busy).
    void busyChanged(bool busy);

private:
    // The inspection's outcome: the bundle's facts, or the French text of its failure.
    using Outcome = std::variant<AABInfo, QString>;

    // Files taken in together; its rows go on top of the list, below the rows of batches taken
    // in after it.
    struct Batch {
        QList<std::optional<Outcome>> outcomes; // by position in the batch, as they end
        qsizetype taken = 0;                    // the outcomes before this one are in the list
        // The batch's last row so far: the next one goes just below it.
        QUuid previous;
        // Rows that later batches put on top before this batch had any: its first row goes
        // below them.
        int rowsOfLaterBatches = 0;
    };

    void inspected(const std::shared_ptr<Batch> &batch, qsizetype index, Outcome outcome);
    // What the inspections found since the last turn goes into the list.
    void takeInInspected();

    BuildListModel &m_items;
    // The batches under way, the oldest first.
    QList<std::shared_ptr<Batch>> m_batches;
    bool m_takeInPosted = false;
    QThreadPool m_pool;
};
