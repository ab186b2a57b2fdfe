#pragma once

#include "transfer.h"

#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <vector>

// The network thread: one curl multi handle (and with it the connection cache, so that
// connections are kept from one request to the next) driven by curl's socket and timer
// callbacks over an epoll set. The thread sleeps until a socket curl watches is ready, curl's
// timer is due, a bound of a transfer falls due, or the caller's thread hands it work; it never
// wakes up to look for nothing.
//
// The caller's thread meets the network thread only in the queues (under a mutex) and an
// eventfd that wakes it; outcomes go back as queued calls to the interface thread, the last of
// which finishes the transfer's promise.
namespace Http::Detail {

class Engine {
public:
    // The one engine of the process, started on first use (curl's global set-up with it).
    static Engine &instance();

    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    void submit(TransferPtr transfer);
    void abort(const TransferPtr &transfer, Abort why);

private:
    Engine();
    ~Engine();

    void run();
    void takeWork(bool &stopping);
    void start(TransferPtr transfer);
    void stop(const TransferPtr &transfer, Abort why);
    void end(const TransferPtr &transfer, CURLcode code);
    TransferPtr take(const Transfer *raw);
    void collectFinished();
    // The bounds curl does not keep as this program means them: nothing moving for the idle
    // time, an answer arriving below the low speed for a whole window, the whole exchange over
    // its time. Returns when the next of them falls due.
    Clock::time_point keepBounds(Clock::time_point now);
    static void deliver(const TransferPtr &transfer);

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *engine, void *);
    static int onTimer(CURLM *multi, long timeoutMs, void *engine);

    CURLM *m_multi = nullptr;
    int m_epoll = -1;
    int m_wake = -1; // eventfd: the caller's thread has put work in the queues
    std::thread m_thread;

    std::mutex m_mutex;
    std::vector<TransferPtr> m_incoming;
    std::vector<std::pair<TransferPtr, Abort>> m_aborts;
    bool m_stopping = false;

    // Network thread only.
    std::vector<TransferPtr> m_running;
    bool m_timerSet = false;
    Clock::time_point m_timerDue;
};

} // namespace Http::Detail
