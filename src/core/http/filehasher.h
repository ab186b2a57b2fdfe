#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The SHA-256 of a file being written, computed on a thread of its own that reads back (from
// the page cache) what the writer has written so far: receiving and hashing a large download
// then share two cores instead of taking turns on one. The writer says how far it has written;
// finish() waits for the hash to catch up and gives the digest.
namespace Http::Detail {

class FileHasher {
public:
    FileHasher() = default;
    ~FileHasher();
    FileHasher(const FileHasher &) = delete;
    FileHasher &operator=(const FileHasher &) = delete;

    // Starts hashing the file at this path (already created by the writer); false when it
    // cannot be opened for reading.
    bool start(const QString &path);
    // The file's first bytes up to here are written.
    void writtenUpTo(qint64 bytes);
    // Waits for the hash of everything written; the lower-case hex digest, empty when the file
    // could not be read back whole.
    QByteArray finish();
    // Stops without a digest (the download failed).
    void abandon();

private:
    void run();
    void stop(bool wanted);

    int m_fd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_moved;
    qint64 m_written = 0;  // under the mutex
    bool m_ending = false; // under the mutex: nothing more will be written
    bool m_wanted = true;  // under the mutex: false when the digest is not wanted
    std::atomic_bool m_failed{false};
    QByteArray m_digest; // written by the thread before it ends
};

} // namespace Http::Detail
