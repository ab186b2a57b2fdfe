// shapingproxy: a TCP relay on 127.0.0.1 that shapes the link like a real uplink: each
// direction is paced to a rate and delayed by half the round trip, with a bottleneck queue of
// about one bandwidth-delay product (a full queue stops reading, which pushes back on the
// sender as a real link does). Used by bench_upload to compare clients on the same link.
//
//   shapingproxy --target PORT --rate-mbit R --rtt-ms D [--max-seconds S]
//
// Prints the port it listens on, then relays until S seconds have passed (default 600).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
    double bytesPerSecond = 0;
    Clock::duration oneWay{};
    size_t queueLimit = 0;
};

struct Piece {
    Clock::time_point arrived;
    std::vector<char> bytes; // empty: the end of the stream
};

// One direction of a connection: a reader fills the delay line, a writer empties it at the
// link's pace once each piece has waited its delay.
class Direction {
public:
    Direction(int from, int to, Link link)
        : m_from(from)
        , m_to(to)
        , m_link(link) {}

    void run() {
        std::thread writer([this] { write(); });
        read();
        writer.join();
    }

private:
    void read() {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(m_from, buffer.data(), buffer.size(), 0);
            std::unique_lock lock(m_mutex);
            if (n <= 0) {
                m_queue.push_back(Piece{Clock::now(), {}});
                m_changed.notify_all();
                return;
            }
            m_changed.wait(lock, [this] { return m_queued < m_link.queueLimit || m_failed; });
            if (m_failed)
                return;
            m_queue.push_back(
                Piece{Clock::now(), std::vector<char>(buffer.begin(), buffer.begin() + n)});
            m_queued += size_t(n);
            m_changed.notify_all();
        }
    }

    void write() {
        Clock::time_point free = Clock::now();
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty(); });
                piece = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (piece.bytes.empty()) {
                ::shutdown(m_to, SHUT_WR);
                return;
            }
            std::this_thread::sleep_until(piece.arrived + m_link.oneWay);
            constexpr size_t slice = 16 * 1024;
            for (size_t done = 0; done < piece.bytes.size();) {
                const size_t n = std::min(slice, piece.bytes.size() - done);
                free = std::max(free, Clock::now() - std::chrono::milliseconds(2));
                std::this_thread::sleep_until(free);
                if (!sendAll(piece.bytes.data() + done, n)) {
                    std::lock_guard lock(m_mutex);
                    m_failed = true;
                    m_changed.notify_all();
                    ::shutdown(m_from, SHUT_RD);
                    return;
                }
                free += std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(double(n) / m_link.bytesPerSecond));
                done += n;
            }
            std::lock_guard lock(m_mutex);
            m_queued -= piece.bytes.size();
            m_changed.notify_all();
        }
    }

    bool sendAll(const char *data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(m_to, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    int m_from;
    int m_to;
    Link m_link;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_queue;
    size_t m_queued = 0;
    bool m_failed = false;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void relay(int client, int target, Link link) {
    const int server = connectTo(target);
    if (server < 0) {
        ::close(client);
        return;
    }
    for (const int fd : {client, server}) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    Direction up(client, server, link);
    Direction down(server, client, link);
    std::thread back([&down] { down.run(); });
    up.run();
    back.join();
    ::close(client);
    ::close(server);
}

} // namespace

int main(int argc, char **argv) {
    int target = 0;
    double rateMbit = 100;
    double rttMs = 40;
    int maxSeconds = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--target")
            target = std::atoi(value);
        else if (name == "--rate-mbit")
            rateMbit = std::atof(value);
        else if (name == "--rtt-ms")
            rttMs = std::atof(value);
        else if (name == "--max-seconds")
            maxSeconds = std::atoi(value);
    }
    if (target <= 0 || rateMbit <= 0 || rttMs < 0 || maxSeconds <= 0) {
        std::fprintf(stderr, "usage: shapingproxy --target PORT --rate-mbit R --rtt-ms D "
                             "[--max-seconds S]\n");
        return 2;
    }
    // Never outlives the run that started it.
    ::alarm(unsigned(maxSeconds));

    Link link;
    link.bytesPerSecond = rateMbit * 1e6 / 8;
    link.oneWay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(rttMs / 2));
    const double bdp = link.bytesPerSecond * rttMs / 1000;
    // The delay line holds one way's worth in flight, plus a bottleneck queue of one BDP.
    link.queueLimit = size_t(bdp / 2 + std::max(bdp, 256.0 * 1024));

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("shapingproxy");
        return 1;
    }
    std::printf("%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::thread(relay, client, target, link).detach();
    }
}
