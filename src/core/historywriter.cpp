#include "historywriter.h"

#include "storage.h"

#include <QMetaObject>

HistoryWriter::HistoryWriter(QObject *parent)
    : QObject(parent)
    , m_thread([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The thread writes what still waits before it ends.
    m_thread.join();
}

void HistoryWriter::save(QList<BuildItem> items) {
    {
        std::lock_guard guard(m_lock);
        m_waiting = std::move(items);
    }
    m_wake.notify_one();
}

bool HistoryWriter::isBusy() const {
    std::lock_guard guard(m_lock);
    return m_waiting.has_value() || m_writing;
}

bool HistoryWriter::waitUntilIdle(std::chrono::milliseconds bound) const {
    std::unique_lock guard(m_lock);
    return m_settled.wait_for(guard, bound, [this] { return !m_waiting.has_value() && !m_writing; });
}

void HistoryWriter::run() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_waiting.has_value() || m_stopping; });
        if (!m_waiting)
            return;
        const QList<BuildItem> items = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        guard.unlock();
        const std::optional<QString> refusal = Storage::save(items);
        guard.lock();
        m_writing = false;
        const bool done = !m_waiting.has_value();
        if (done)
            m_settled.notify_all();
        if (m_stopping)
            continue;
        // Queued to this object's thread; dropped if the object is gone by then.
        if (refusal)
            QMetaObject::invokeMethod(
                this, [this, text = *refusal] { Q_EMIT refused(text); }, Qt::QueuedConnection);
        if (done)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!isBusy())
                        Q_EMIT idle();
                },
                Qt::QueuedConnection);
    }
}
