#pragma once

#include "builditem.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Saves the history on a thread of its own, so that a slow or stalled disk (a full USB stick, a
// network home) never holds up the window: a save writes the whole file and syncs it, which can
// take far longer than a frame.
//
// Lists are written in the order given, but only the newest one waiting is written: a list
// handed over while another is on its way to disk replaces any list still waiting. The
// destructor waits until the last list handed over is on disk, so that quitting keeps it.
class HistoryWriter : public QObject {
    Q_OBJECT

public:
    explicit HistoryWriter(QObject *parent = nullptr);
    ~HistoryWriter() override;

    // Hands the list over and returns at once.
    void save(QList<BuildItem> items);

    // True while a list waits or is being written.
    [[nodiscard]] bool isBusy() const;
    // Waits, on any thread, until every list handed over is on disk (or refused), for at most
    // `bound`; true when it is.
    bool waitUntilIdle(std::chrono::milliseconds bound) const;

Q_SIGNALS:
    // A save was refused (Storage::save's text); delivered on the thread that owns this object.
    void refused(const QString &text);
    // Every list handed over so far is on disk, or was refused.
    void idle();

private:
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    mutable std::condition_variable m_settled;
    std::optional<QList<BuildItem>> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
