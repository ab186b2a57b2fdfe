#pragma once

#include "builditem.h"
#include "historychanges.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The window's writer of the history, on a thread of its own, so that a slow or stalled disk (a
// full USB stick, a network home) or another program writing never holds up the window: a write
// reads the whole file under the history's lock, lays the window's changes on it and syncs it,
// which can take far longer than a frame (Storage::apply).
//
// Changes handed over while a write is under way wait and are written together, in the order
// given. What other programs wrote (a send from the command line, a move) is read at each write
// and on refresh(), and told by othersWrote() as changes against the file as this writer last
// saw it. The destructor waits until the last changes handed over are on disk, so that quitting
// keeps them.
class HistoryWriter : public QObject {
    Q_OBJECT

public:
    explicit HistoryWriter(QObject *parent = nullptr);
    ~HistoryWriter() override;

    // The history as the window read it at start-up: what the others' changes are told against.
    // Nothing is written or read before.
    void start(QList<BuildItem> known);
    // The same, from the digests of those rows (HistoryChanges::digestsOf), made by the caller on
    // its own thread: the rows themselves need not be kept, nor copied, for the writer.
    void startFrom(HistoryChanges::Digests known);
    // Hands the changes over and returns at once; the number of this hand-over (1, 2, …).
    quint64 save(const HistoryChanges &changes);
    // Reads the file for the others' changes, without writing.
    void refresh();
    // The whole list of the window, written back after historyLost().
    void restore(QList<BuildItem> rows);

    // While held (a burst of files being taken in), the changes handed over wait to be written
    // together once it is let go, for at most maxHold after the first of them: a burst costs
    // one write of the file, not one per row.
    void hold(bool held);
    static constexpr std::chrono::seconds maxHold{5};

    // True while changes wait or are being written.
    [[nodiscard]] bool isBusy() const;
    // Waits, on any thread, until every change handed over is on disk (or refused), for at
    // most `bound`; true when it is.
    bool waitUntilIdle(std::chrono::milliseconds bound) const;

Q_SIGNALS:
    // A write was refused (Storage::apply's text); its changes are tried again with the next
    // one.
    // Delivered on the thread that owns this object, as are the others.
    void refused(const QString &text);
    // Every change handed over so far is on disk, or was refused.
    void idle();
    // items.json went from under the window (removed, or put aside unreadable): the window is
    // to hand its whole list back (restore()); the changes handed over meanwhile wait for it
    // (and are written as they are if the writer goes first).
    void historyLost();
    // Rows others put or removed since this writer last read the file; every hand-over up to
    // `written` is in the file, and wins over them.
    void othersWrote(const HistoryChanges &changes, quint64 written);

private:
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    mutable std::condition_variable m_settled;
    bool m_started = false;
    std::optional<QList<BuildItem>> m_startWith;
    std::optional<HistoryChanges::Digests> m_startKnowing;
    HistoryChanges m_waiting;
    quint64 m_handed = 0;  // hand-overs so far
    quint64 m_queued = 0;  // the last of them in m_waiting (0: none waits)
    quint64 m_written = 0; // the last of them on disk
    HistoryChanges m_unsaved; // refused, tried again with the next write
    bool m_refresh = false;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_waitingSince; // the first change of m_waiting
    bool m_awaitingRestore = false;
    std::optional<QList<BuildItem>> m_restoreWith;
    bool m_writing = false;
    bool m_stopping = false;
    // Only the writer's thread reads or writes these.
    // The file as this writer last read it, as digests: its rows would double the memory the
    // history takes.
    HistoryChanges::Digests m_known;
    QByteArray m_stamp; // Storage::stamp() of the file m_known was read from
    std::thread m_thread;
};
