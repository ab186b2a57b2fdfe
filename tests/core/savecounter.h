#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>


namespace {

// Counts the saves of items.json as the kernel sees them: each save renames a new file over it.
class SaveCounter {
public:
    explicit SaveCounter(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~SaveCounter() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] bool isWatching() const { return m_fd >= 0; }
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size <= 0)
                return m_saves;
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && qstrcmp(event->name, "items.json") == 0)
                    ++m_saves;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    int m_saves = 0;
};

} // namespace
