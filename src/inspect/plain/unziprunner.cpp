#include "unziprunner.h"

#include "bilingual.h"

#include "inspectfailure.h"
#include "utf8text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only the start of a tool's complaint is shown; the rest is read and dropped.
constexpr std::size_t maxErrorText = 64 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string startError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Bilingual{"programme introuvable", "program not found"}.chosen();
    case EACCES:
    case EPERM:
        return Bilingual{"exécution non autorisée", "permission to run denied"}.chosen();
    default:
        return Bilingual{"erreur système %1", "system error %1"}.filled({std::to_string(error)});
    }
}

// Both ends close-on-exec, the reading end non-blocking.
bool makePipe(Descriptor &read, Descriptor &write) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    read.reset(ends[0]);
    write.reset(ends[1]);
    return ::fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0;
}

// Hands what the pipe holds now to `take`, a piece at a time. False once the pipe has ended.
template <typename Take>
bool drainInto(Descriptor &pipe, Take take) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(pipe.get(), buffer, sizeof buffer);
        if (count > 0) {
            take(buffer, std::size_t(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        pipe.reset();
        return false;
    }
}

// Reads what the pipe holds now into `into`, at most `keep` bytes kept in all (the rest is read
// and dropped). False once the pipe has ended.
bool drain(Descriptor &pipe, std::string &into, std::size_t keep) {
    return drainInto(pipe, [&into, keep](const char *bytes, std::size_t count) {
        if (into.size() < keep)
            into.append(bytes, std::min(count, keep - into.size()));
    });
}

constexpr int unzipNoZipDirectory = 9;

// The tool's message on one line: each line break, with the indent after it, becomes one space.
std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    bool broken = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            broken = true;
            continue;
        }
        if (broken && (c == ' ' || c == '\t'))
            continue;
        if (broken && !line.empty())
            line += ' ';
        broken = false;
        line += c;
    }
    return line;
}

// The exit code, or the signal number for a tool that was killed.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : WTERMSIG(waitStatus);
}

void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// What the tool's process needs between its start and exec, and the error it met.
struct Start {
    const char *program = nullptr;
    char **argv = nullptr;
    int input = -1;
    int output = -1;
    int errors = -1;
    int passedDescriptor = -1;
    pid_t parent = 0;
    sigset_t mask{};
    int error = 0; // written by the child when it cannot start the tool
};

// Runs in the child, on its own stack but in this process's memory, while this thread waits:
// only system calls, nothing that allocates or locks. Never instrumented, so that the
// sanitizers' bookkeeping is not written from a stack they do not know.
__attribute__((no_sanitize("address", "undefined"))) int toolMain(void *argument) {
    auto *start = static_cast<Start *>(argument);
    ::setsid();
    // The death signal follows the thread that starts the tool, which waits for it here, so it
    // is the process's death that ends the tool (a killed command-line program or application
    // leaves none behind).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above took effect.
    if (::getppid() != start->parent)
        ::_exit(127);
    // The handlers are this process's code: none may run in the child before exec.
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0)
            continue;
        if (signal == SIGPIPE || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)) {
            action = {};
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
        }
    }
    if (::dup2(start->input, 0) < 0 || ::dup2(start->output, 1) < 0 ||
        ::dup2(start->errors, 2) < 0) {
        start->error = errno;
        ::_exit(127);
    }
    if (start->passedDescriptor >= 0)
        ::fcntl(start->passedDescriptor, F_SETFD, 0);
    ::sigprocmask(SIG_SETMASK, &start->mask, nullptr);
    ::execv(start->program, start->argv);
    start->error = errno;
    ::_exit(127);
}

// Starts the tool as posix_spawn does, sharing this process's memory until exec instead of
// copying it: a fork of a large application costs milliseconds, and more the larger it is.
// This thread waits meanwhile, with every signal blocked. The process id, or -1 with
// start.error set.
pid_t startTool(Start &start) {
    constexpr std::size_t stackSize = 64 * 1024;
    void *stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        start.error = errno;
        return -1;
    }
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &start.mask);
    const pid_t pid = ::clone(toolMain, static_cast<char *>(stack) + stackSize,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    if (pid < 0)
        start.error = errno;
    ::pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
    ::munmap(stack, stackSize);
    return pid;
}

} // namespace

namespace UnzipRunner {

void stream(const std::string &program, const std::vector<std::string> &arguments,
            std::string_view archive, std::chrono::milliseconds timeout, const Sink &sink,
            int passedDescriptor, std::string_view shownName) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    Descriptor outRead, outWrite, errRead, errWrite;
    Descriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0 || !makePipe(outRead, outWrite) || !makePipe(errRead, errWrite))
        throw InspectFailure::unzipFailed(startError(errno));
    // A larger pipe takes a large member in fewer turns between the tool and this reader (the
    // kernel may refuse: the default then stays).
    ::fcntl(outWrite.get(), F_SETPIPE_SZ, 1 << 20);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    Start start;
    start.program = program.c_str();
    start.argv = argv.data();
    start.input = input.get();
    start.output = outWrite.get();
    start.errors = errWrite.get();
    start.passedDescriptor = passedDescriptor;
    start.parent = ::getpid();
    const pid_t pid = startTool(start);
    if (pid < 0)
        throw InspectFailure::unzipFailed(startError(start.error));
    input.reset();
    outWrite.reset();
    errWrite.reset();
    if (start.error != 0) {
        killAndReap(pid);
        throw InspectFailure::unzipFailed(
            Bilingual{"%1 ne peut pas être lancé : %2", "%1 cannot be started: %2"}.filled(
                {program, startError(start.error)}));
    }

    // What the sink refuses ends the tool at once.
    const auto take = [&sink, pid](const char *bytes, std::size_t count) {
        try {
            sink(bytes, count);
        } catch (...) {
            killAndReap(pid);
            throw;
        }
    };
    // The tool's end is seen through a descriptor of its own where the kernel has them, and by
    // looking every few milliseconds otherwise.
    Descriptor exited(int(::syscall(SYS_pidfd_open, pid, 0)));
    std::string errors;
    int waitStatus = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            killAndReap(pid);
            throw InspectFailure::unzipFailed(
                Bilingual{"délai de %1 s dépassé", "took longer than %1 s"}.filled(
                    {shortNumber(double(timeout.count()) / 1000.0)}));
        }
        pollfd waits[3];
        nfds_t count = 0;
        for (const Descriptor *descriptor : {&outRead, &errRead, &exited}) {
            if (descriptor->get() >= 0)
                waits[count++] = {descriptor->get(), POLLIN, 0};
        }
        const int pause = exited.get() >= 0 ? int(std::min<std::int64_t>(left.count(), 1000))
                                            : int(std::min<std::int64_t>(left.count(), 5));
        if (::poll(waits, count, pause) < 0 && errno != EINTR) {
            killAndReap(pid);
            throw InspectFailure::unzipFailed(startError(errno));
        }
        if (outRead.get() >= 0)
            drainInto(outRead, take);
        if (errRead.get() >= 0)
            drain(errRead, errors, maxErrorText);
        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw InspectFailure::unzipFailed(startError(errno));
    }
    // What the tool wrote before it ended is all in the pipes by now.
    if (outRead.get() >= 0)
        drainInto(outRead, sink);
    if (errRead.get() >= 0)
        drain(errRead, errors, maxErrorText);

    const int status = statusOf(waitStatus);
    if (!WIFEXITED(waitStatus) || status != 0) {
        std::string text;
        if (Utf8Text::isValid(errors))
            text = oneLine(Utf8Text::trimmed(errors));
        if (!shownName.empty())
            text = Utf8Text::replaced(text, archive, shownName);
        // unzip's status for an archive whose central directory it cannot find: cut short (a
        // download or a copy that stopped), or no zip at all.
        if (WIFEXITED(waitStatus) && status == unzipNoZipDirectory)
            throw InspectFailure::incompleteZip(text);
        if (!text.empty())
            throw InspectFailure::unzipFailed(text);
        throw InspectFailure::unzipFailed(
            Bilingual{"code %1", "status %1"}.filled({std::to_string(status)}));
    }
}

std::string run(const std::string &program, const std::vector<std::string> &arguments,
                std::string_view archive, const Limits &limits, int passedDescriptor,
                std::string_view shownName) {
    std::string output;
    const auto keep = [&output, &limits](const char *bytes, std::size_t count) {
        if (std::int64_t(output.size() + count) > limits.maxOutput)
            throw InspectFailure::manifestTooLarge(limits.maxOutput);
        output.append(bytes, count);
    };
    stream(program, arguments, archive, limits.timeout, keep, passedDescriptor, shownName);
    return output;
}

} // namespace UnzipRunner
