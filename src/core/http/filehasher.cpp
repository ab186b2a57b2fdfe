#include "filehasher.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace Http::Detail {

namespace {

constexpr qint64 blockBytes = 512 * 1024;

} // namespace

FileHasher::~FileHasher() {
    abandon();
}

bool FileHasher::start(const QString &path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void FileHasher::writtenUpTo(qint64 bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_written = bytes;
    }
    m_moved.notify_one();
}

QByteArray FileHasher::finish() {
    stop(true);
    return m_failed ? QByteArray() : m_digest;
}

void FileHasher::abandon() {
    stop(false);
}

void FileHasher::stop(bool wanted) {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
            m_wanted = wanted;
        }
        m_moved.notify_one();
        m_thread.join();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void FileHasher::run() {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    qint64 hashed = 0;
    for (;;) {
        qint64 target = 0;
        {
            std::unique_lock lock(m_mutex);
            m_moved.wait(lock, [&] { return m_written > hashed || m_ending; });
            if (!m_wanted)
                return;
            if (m_written <= hashed)
                break; // ending, and everything written is hashed
            target = m_written;
        }
        while (hashed < target) {
            const ssize_t n =
                ::pread(m_fd, buffer.get(), size_t(std::min(blockBytes, target - hashed)), hashed);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true;
                return;
            }
            EVP_DigestUpdate(sha.get(), buffer.get(), size_t(n));
            hashed += n;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &length);
    m_digest = QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

} // namespace Http::Detail
