#include "quitonsignal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Written by the handler, read by the signal thread: only a write() is safe in a handler.
int wakeFds[2] = {-1, -1};
std::atomic<int> received{0};

std::mutex lastWordsLock;
std::function<void()> lastWords;

constexpr int handled[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signal) {
    const int saved = errno;
    // From the second on, a signal no longer comes here: should even the signal thread be held
    // up, a third one ends the process where it stands.
    if (received.fetch_add(1) >= 1) {
        for (const int other : handled)
            ::signal(other, SIG_DFL);
    }
    const char byte = char(signal);
    // A full pipe already holds a wake-up: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
    errno = saved;
}

// Runs on a thread of its own, so that the signals are answered whatever the interface thread
// is doing.
void watch(QCoreApplication *app) {
    int count = 0;
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(wakeFds[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        if (++count == 1) {
            // exit(), not quit(): a window may refuse to close (a send in progress), and the
            // session that sent this signal does not wait for an answer.
            QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); },
                                      Qt::QueuedConnection);
            continue;
        }
        // Asked again: the process ends now, once what is on its way to disk got there (within
        // the bound of the last words themselves).
        {
            std::lock_guard guard(lastWordsLock);
            if (lastWords)
                lastWords();
        }
        const int signal = byte == 0 ? SIGTERM : int(byte);
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        ::_exit(128 + signal);
    }
}

} // namespace

void quitOnTerminationSignals(QCoreApplication &app) {
    if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC) != 0)
        return;
    // The write end must never block the handler.
    ::fcntl(wakeFds[1], F_SETFL, ::fcntl(wakeFds[1], F_GETFL) | O_NONBLOCK);
    std::thread(watch, &app).detach();

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

void setLastWordsBeforeExit(std::function<void()> flush) {
    std::lock_guard guard(lastWordsLock);
    lastWords = std::move(flush);
}
