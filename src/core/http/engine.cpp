#include "engine.h"

#include "failure.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Http::Detail {

namespace {

constexpr int maxEvents = 16;
// How often, at most, the caller hears of a transfer's progress.
constexpr qint64 progressMs = 100;

qint64 secondsMs(int seconds) {
    return qint64(seconds) * 1000;
}

} // namespace

Engine &Engine::instance() {
    static Engine shared;
    return shared;
}

Engine::Engine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    m_thread = std::thread([this] { run(); });
}

Engine::~Engine() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const quint64 one = 1;
    (void)::write(m_wake, &one, sizeof one);
    m_thread.join();
    curl_multi_cleanup(m_multi);
    ::close(m_wake);
    ::close(m_epoll);
}

void Engine::submit(TransferPtr transfer) {
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(transfer));
    }
    const quint64 one = 1;
    (void)::write(m_wake, &one, sizeof one);
}

void Engine::abort(const TransferPtr &transfer, Abort why) {
    {
        std::lock_guard lock(m_mutex);
        m_aborts.emplace_back(transfer, why);
    }
    const quint64 one = 1;
    (void)::write(m_wake, &one, sizeof one);
}

// curl says which sockets to watch and for what; the epoll set follows. A socket curl closed
// without saying so has left the set by itself, and a new one may come with the same number.
int Engine::onSocket(CURL *, curl_socket_t socket, int what, void *engine, void *) {
    auto *self = static_cast<Engine *>(engine);
    if (what == CURL_POLL_REMOVE) {
        epoll_ctl(self->m_epoll, EPOLL_CTL_DEL, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.data.fd = socket;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
        event.events |= EPOLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
        event.events |= EPOLLOUT;
    if (epoll_ctl(self->m_epoll, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT)
        epoll_ctl(self->m_epoll, EPOLL_CTL_ADD, socket, &event);
    return 0;
}

int Engine::onTimer(CURLM *, long timeoutMs, void *engine) {
    auto *self = static_cast<Engine *>(engine);
    self->m_timerSet = timeoutMs >= 0;
    if (self->m_timerSet)
        self->m_timerDue = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
}

void Engine::run() {
    epoll_event events[maxEvents];
    for (;;) {
        bool stopping = false;
        takeWork(stopping);
        if (stopping) {
            while (!m_running.empty())
                stop(m_running.back(), Abort::dropped);
            return;
        }

        Clock::time_point now = Clock::now();
        if (m_timerSet && m_timerDue <= now) {
            m_timerSet = false;
            int running = 0;
            curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
            collectFinished();
            now = Clock::now();
        }
        Clock::time_point due = keepBounds(now);
        if (m_timerSet)
            due = std::min(due, m_timerDue);
        int waitMs = -1;
        if (due != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
            waitMs = int(std::clamp<qint64>(left, 0, 60 * 60 * 1000));
        }

        const int count = epoll_wait(m_epoll, events, maxEvents, waitMs);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wake) {
                quint64 value = 0;
                (void)::read(m_wake, &value, sizeof value);
                continue;
            }
            int mask = 0;
            if (events[i].events & (EPOLLIN | EPOLLHUP))
                mask |= CURL_CSELECT_IN;
            if (events[i].events & EPOLLOUT)
                mask |= CURL_CSELECT_OUT;
            if (events[i].events & EPOLLERR)
                mask |= CURL_CSELECT_ERR;
            int running = 0;
            curl_multi_socket_action(m_multi, fd, mask, &running);
        }
        collectFinished();
    }
}

void Engine::takeWork(bool &stopping) {
    std::vector<TransferPtr> incoming;
    std::vector<std::pair<TransferPtr, Abort>> aborts;
    {
        std::lock_guard lock(m_mutex);
        incoming.swap(m_incoming);
        aborts.swap(m_aborts);
        stopping = m_stopping;
    }
    for (TransferPtr &transfer : incoming)
        start(std::move(transfer));
    for (auto &[transfer, why] : aborts)
        stop(transfer, why);
}

void Engine::start(TransferPtr transfer) {
    Transfer &t = *transfer;
    if (t.sink) {
        if (std::exception_ptr failure = t.sink->open()) {
            t.error = failure;
            deliver(transfer);
            return;
        }
    }
    if (t.source) {
        if (std::exception_ptr failure = t.source->open()) {
            t.error = failure;
            deliver(transfer);
            return;
        }
    }
    t.started = t.lastMove = t.windowStart = Clock::now();
    m_running.push_back(transfer);
    // curl sets its timer from here (adding a handle asks for an immediate start).
    curl_multi_add_handle(m_multi, t.easy.get());
}

TransferPtr Engine::take(const Transfer *raw) {
    const auto found = std::find_if(m_running.begin(), m_running.end(),
                                    [raw](const TransferPtr &t) { return t.get() == raw; });
    if (found == m_running.end())
        return nullptr;
    TransferPtr transfer = std::move(*found);
    m_running.erase(found);
    return transfer;
}

void Engine::stop(const TransferPtr &transfer, Abort why) {
    if (!take(transfer.get()))
        return; // already ended
    transfer->abort = why;
    // The connection goes with the transfer given up. curl closes an HTTP/1.1 connection left
    // in the middle of an exchange, but keeps an HTTP/2 one, whose other streams may go on:
    // one that went silent would take the next request, and the one after, each waiting out its
    // own bound. Closed now (once no other stream uses it), the next request opens a fresh one.
    curl_easy_setopt(transfer->easy.get(), CURLOPT_FORBID_REUSE, 1L);
    end(transfer, CURLE_ABORTED_BY_CALLBACK);
}

void Engine::end(const TransferPtr &transfer, CURLcode code) {
    curl_multi_remove_handle(m_multi, transfer->easy.get());
    settle(*transfer, code);
    deliver(transfer);
}

void Engine::collectFinished() {
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer *raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        const CURLcode code = message->data.result;
        if (TransferPtr transfer = take(raw))
            end(transfer, code);
    }
}

Clock::time_point Engine::keepBounds(Clock::time_point now) {
    Clock::time_point next = Clock::time_point::max();
    std::vector<std::pair<TransferPtr, Abort>> late;
    const auto after = [](Clock::time_point from, qint64 ms) {
        return from + std::chrono::milliseconds(ms);
    };
    for (const TransferPtr &transfer : m_running) {
        Transfer &t = *transfer;
        const qint64 moved = t.moved();
        if (moved != t.lastMoved) {
            t.lastMoved = moved;
            t.lastMove = now;
        }
        const Clock::time_point idleDue = after(t.lastMove, secondsMs(t.bounds.idleSeconds));
        if (idleDue <= now) {
            late.emplace_back(transfer, Abort::idle);
            continue;
        }
        next = std::min(next, idleDue);
        if (t.bounds.totalSeconds > 0) {
            const Clock::time_point overallDue = after(t.started, secondsMs(t.bounds.totalSeconds));
            if (overallDue <= now) {
                late.emplace_back(transfer, Abort::overall);
                continue;
            }
            next = std::min(next, overallDue);
        }
        if (t.answering && !t.windowOpen) {
            // The low-speed window opens with the answer's first bytes.
            t.windowOpen = true;
            t.windowStart = now;
            t.windowFrom = t.lastWindowBefore;
        } else if (!t.answering) {
            t.lastWindowBefore = t.received();
        }
        if (t.bounds.lowSpeed > 0 && t.windowOpen) {
            const Clock::time_point windowDue =
                after(t.windowStart, secondsMs(t.bounds.lowSpeedWindow));
            if (windowDue <= now) {
                const qint64 received = t.received();
                if (received - t.windowFrom < t.bounds.lowSpeed * t.bounds.lowSpeedWindow) {
                    late.emplace_back(transfer, Abort::lowSpeed);
                    continue;
                }
                t.windowStart = now;
                t.windowFrom = received;
            }
            next = std::min(next, after(t.windowStart, secondsMs(t.bounds.lowSpeedWindow)));
        }
        // Progress goes to the caller at most every progressMs; what is left is told when due.
        if (t.wantsProgress && t.progress.load() != t.reported) {
            const Clock::time_point reportDue = after(t.lastReport, progressMs);
            if (reportDue <= now) {
                t.reported = t.progress.load();
                t.lastReport = now;
                t.reportProgress(transfer);
            } else {
                next = std::min(next, reportDue);
            }
        }
    }
    for (auto &[transfer, why] : late)
        stop(transfer, why);
    return next;
}

void Engine::deliver(const TransferPtr &transfer) {
    onInterfaceThread([transfer] {
        if (transfer->delivered)
            return;
        // A failed upload still says what it really wrote; a failed download's file is gone.
        if (transfer->onProgress && (!transfer->error || !transfer->isDownload))
            transfer->onProgress(transfer->progress.load(), transfer->progressTotal.load());
        transfer->delivered = true;
        transfer->promise.finish();
    });
}

} // namespace Http::Detail
