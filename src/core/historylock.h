#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <chrono>

// The short lock that every writer of the history holds while it reads, merges and writes
// items.json: an flock(2) on items.json.lock beside it, so that two programs (or two threads)
// never lay their changes over the same old file. Distinct from instance.lock, which a window
// holds for its whole life. The lock goes with the descriptor: a writer killed midway never
// leaves it taken.
class HistoryLock {
public:
    // Waits at most `bound` for the lock (another writer holds it only for one write).
    HistoryLock(const QString &folder, std::chrono::milliseconds bound);
    ~HistoryLock();
    HistoryLock(const HistoryLock &) = delete;
    HistoryLock &operator=(const HistoryLock &) = delete;

    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    // Not held because the folder takes no new file (read-only): nothing can be written there.
    [[nodiscard]] bool isNeedless() const { return m_needless; }
    // Why it is not held, in French ("dossier en lecture seule pour toi", …).
    [[nodiscard]] QString failure() const { return m_failure; }

    static constexpr const char *fileName = "items.json.lock";

private:
    int m_fd = -1;
    bool m_needless = false;
    QString m_failure;
};

// A send's mark that it is running: an flock(2) held on sending/<id>.lock beside the history for
// as long as the program that sends the row lives. A program starting up marks a row it finds
// being sent as cut off ("Envoi interrompu") only when no live program holds its mark.
class SendingMark {
public:
    SendingMark(const QString &folder, const QUuid &row);
    ~SendingMark();
    SendingMark(const SendingMark &) = delete;
    SendingMark &operator=(const SendingMark &) = delete;

    // True when a live program holds the mark of this row.
    [[nodiscard]] static bool isHeld(const QString &folder, const QUuid &row);
    // Removes the marks that programs gone left behind.
    static void removeStale(const QString &folder);

private:
    QByteArray m_path;
    int m_fd = -1;
};
