#include "historywriter.h"

#include "storage.h"

#include <QMetaObject>

#include <malloc.h>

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

void HistoryWriter::startFrom(HistoryChanges::Digests known) {
    {
        std::lock_guard guard(m_lock);
        m_startKnowing = std::move(known);
        m_started = true;
    }
    m_wake.notify_one();
}

void HistoryWriter::start(QList<BuildItem> known) {
    {
        std::lock_guard guard(m_lock);
        m_startWith = std::move(known);
        m_started = true;
    }
    m_wake.notify_one();
}

quint64 HistoryWriter::save(const HistoryChanges &changes) {
    quint64 number = 0;
    {
        std::lock_guard guard(m_lock);
        if (m_queued == 0)
            m_waitingSince = std::chrono::steady_clock::now();
        m_waiting.add(changes);
        number = ++m_handed;
        m_queued = number;
    }
    m_wake.notify_one();
    return number;
}

void HistoryWriter::hold(bool held) {
    {
        std::lock_guard guard(m_lock);
        m_held = held;
    }
    m_wake.notify_one();
}

void HistoryWriter::refresh() {
    {
        std::lock_guard guard(m_lock);
        m_refresh = true;
    }
    m_wake.notify_one();
}

void HistoryWriter::restore(QList<BuildItem> rows) {
    {
        std::lock_guard guard(m_lock);
        m_restoreWith = std::move(rows);
        m_awaitingRestore = false;
        m_queued = ++m_handed;
    }
    m_wake.notify_one();
}

bool HistoryWriter::isBusy() const {
    std::lock_guard guard(m_lock);
    return m_queued != 0 || m_writing;
}

bool HistoryWriter::waitUntilIdle(std::chrono::milliseconds bound) const {
    std::unique_lock guard(m_lock);
    return m_settled.wait_for(guard, bound, [this] { return m_queued == 0 && !m_writing; });
}

void HistoryWriter::run() {
    std::unique_lock guard(m_lock);
    bool wrote = false;
    for (;;) {
        // What the last write read and made (the file's text, its rows, on a few threads) is
        // given back to the system once it is gone: the threads' own heaps would otherwise keep
        // tens of MB of a long history for the rest of the session.
        if (std::exchange(wrote, false)) {
            guard.unlock();
            malloc_trim(0);
            guard.lock();
        }
        m_wake.wait(guard, [this] {
            return m_stopping || m_startWith || m_startKnowing ||
                   (m_started && (m_queued != 0 || m_refresh));
        });
        if (m_startWith) {
            const QList<BuildItem> rows = std::move(*m_startWith);
            m_startWith.reset();
            guard.unlock();
            HistoryChanges::Digests known = HistoryChanges::digestsOf(rows);
            guard.lock();
            m_known = std::move(known);
        }
        if (m_startKnowing) {
            m_known = std::move(*m_startKnowing);
            m_startKnowing.reset();
        }
        // Nothing is written before start(); only stopping wakes the thread before it.
        if (!m_started)
            return;
        // A burst under way: its changes are written once it ends, or once they have waited
        // long enough.
        if (m_queued != 0 && m_held && !m_stopping && !m_restoreWith)
            m_wake.wait_until(guard, m_waitingSince + maxHold,
                              [this] { return m_stopping || !m_held; });
        // On the way out, only what waits is written; a list the window never handed back
        // leaves its changes written as they are rather than not at all.
        bool lastWords = false;
        if (m_queued == 0) {
            if (m_stopping) {
                if (!m_awaitingRestore || m_unsaved.isEmpty())
                    return;
                lastWords = true;
            } else if (!m_refresh) {
                continue;
            } else if (m_unsaved.isEmpty() || m_awaitingRestore) {
                // Only a refresh: a file this writer saw last (its own write, most often) is
                // not read again.
                m_refresh = false;
                guard.unlock();
                const bool unchanged = !m_stamp.isEmpty() && Storage::stamp() == m_stamp;
                guard.lock();
                if (unchanged)
                    continue;
            }
        }
        // Changes refused before go again, under those handed over since; a list to restore
        // goes first, under them.
        std::optional<QList<BuildItem>> restoring = std::exchange(m_restoreWith, std::nullopt);
        HistoryChanges changes = std::exchange(m_unsaved, {});
        changes.add(std::exchange(m_waiting, {}));
        const quint64 number = std::exchange(m_queued, 0);
        const bool mayLose = !restoring && !lastWords;
        m_refresh = false;
        m_writing = true;
        guard.unlock();

        if (restoring) {
            HistoryChanges whole;
            QUuid above;
            for (const BuildItem &row : std::as_const(*restoring)) {
                whole.put(row, above);
                above = row.id;
            }
            restoring.reset();
            whole.add(changes);
            changes = std::move(whole);
        }
        // The history went from under the window (removed, or put aside unreadable): its rows
        // are not lost for that, the window hands them back (historyLost()), and what the file
        // holds is no news of others. A removed file is not written again before that.
        Storage::Applied applied;
        std::optional<QString> refusal;
        bool lost = mayLose && !m_known.isEmpty() && Storage::stamp().isEmpty();
        if (!lost) {
            // On this thread alone: the window runs for long (see Storage::apply).
            refusal = Storage::apply(changes, &applied, 1);
            lost = mayLose && applied.read && !applied.found && !m_known.isEmpty();
        }
        // What the others changed since the last reading: the rows of the file that differ from
        // it, less those this window has laid on (its own state wins). A refused write read the
        // file too.
        HistoryChanges others;
        if (applied.read && !lost) {
            others = HistoryChanges::since(m_known, applied.after, applied.digests);
            others.forget(changes.ids());
            m_stamp = applied.stamp;
        }

        guard.lock();
        wrote = true;
        m_writing = false;
        m_awaitingRestore = lost || (m_awaitingRestore && mayLose);
        if (refusal || (lost && !applied.read)) {
            // Kept, under what was handed over since, for the next write.
            changes.add(m_unsaved);
            m_unsaved = std::move(changes);
        } else if (number != 0) {
            m_written = number;
        }
        const quint64 written = m_written;
        const bool done = m_queued == 0;
        if (done)
            m_settled.notify_all();
        if (m_stopping || lastWords) {
            if (refusal || lastWords)
                return;
            continue;
        }
        // Queued to this object's thread; dropped if the object is gone by then.
        if (lost)
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT historyLost(); }, Qt::QueuedConnection);
        if (!others.isEmpty())
            QMetaObject::invokeMethod(
                this, [this, others, written] { Q_EMIT othersWrote(others, written); },
                Qt::QueuedConnection);
        if (refusal)
            QMetaObject::invokeMethod(
                this, [this, text = *refusal] { Q_EMIT refused(text); }, Qt::QueuedConnection);
        if (done && number != 0)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!isBusy())
                        Q_EMIT idle();
                },
                Qt::QueuedConnection);
    }
}
