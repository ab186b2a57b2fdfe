#include "unziprunner.h"

#include "inspectfailure.h"
#include "utf8text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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
        return "programme introuvable";
    case EACCES:
    case EPERM:
        return "exécution non autorisée";
    default:
        return "erreur système " + std::to_string(error);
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

// Reads what the pipe holds now into `into`, at most `keep` bytes kept in all (the rest is read
// and dropped). False once the pipe has ended.
bool drain(Descriptor &pipe, std::string &into, std::size_t keep) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(pipe.get(), buffer, sizeof buffer);
        if (count > 0) {
            if (into.size() < keep)
                into.append(buffer, std::min(std::size_t(count), keep - into.size()));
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

} // namespace

namespace UnzipRunner {

std::string run(const std::string &program, const std::vector<std::string> &arguments,
                std::string_view archive, const Limits &limits, int passedDescriptor,
                std::string_view shownName) {
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;

    Descriptor outRead, outWrite, errRead, errWrite, execRead, execWrite;
    Descriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (input.get() < 0 || !makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) ||
        !makePipe(execRead, execWrite))
        throw InspectFailure::unzipFailed(startError(errno));

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    // _Fork: no fork handlers of the libraries run, in the parent or the child (as with
    // Qt's own process start), which may well be a thread of the application.
    const pid_t pid = ::_Fork();
    if (pid < 0)
        throw InspectFailure::unzipFailed(startError(errno));
    if (pid == 0) {
        // Between fork and exec only async-signal-safe calls. The death signal follows the
        // thread that starts the tool, which waits for it here, so it is the process's death
        // that ends the tool (a killed command-line program or application leaves none behind).
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(input.get(), 0) < 0 || ::dup2(outWrite.get(), 1) < 0 ||
            ::dup2(errWrite.get(), 2) < 0)
            ::_exit(127);
        if (passedDescriptor >= 0)
            ::fcntl(passedDescriptor, F_SETFD, 0);
        ::execv(program.c_str(), argv.data());
        const int error = errno;
        (void)!::write(execWrite.get(), &error, sizeof error);
        ::_exit(127);
    }
    input.reset();
    outWrite.reset();
    errWrite.reset();
    execWrite.reset();

    // The exec pipe closes when exec succeeds, or brings its errno when it fails.
    int execError = 0;
    for (;;) {
        pollfd wait{execRead.get(), POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0 && errno == EINTR)
            continue;
        const ssize_t count = ::read(execRead.get(), &execError, sizeof execError);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count != ssize_t(sizeof execError))
            execError = 0;
        break;
    }
    if (execError != 0) {
        killAndReap(pid);
        throw InspectFailure::unzipFailed(program + " ne peut pas être lancé : " +
                                          startError(execError));
    }

    // The tool's end is seen through a descriptor of its own where the kernel has them, and by
    // looking every few milliseconds otherwise.
    Descriptor exited(int(::syscall(SYS_pidfd_open, pid, 0)));
    std::string output;
    std::string errors;
    int waitStatus = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            killAndReap(pid);
            throw InspectFailure::unzipFailed("délai de " +
                                              shortNumber(double(limits.timeout.count()) / 1000.0) +
                                              " s dépassé");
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
            drain(outRead, output, std::size_t(limits.maxOutput) + 1);
        if (errRead.get() >= 0)
            drain(errRead, errors, maxErrorText);
        if (std::int64_t(output.size()) > limits.maxOutput) {
            killAndReap(pid);
            throw InspectFailure::manifestTooLarge(limits.maxOutput);
        }
        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw InspectFailure::unzipFailed(startError(errno));
    }
    // What the tool wrote before it ended is all in the pipes by now.
    if (outRead.get() >= 0)
        drain(outRead, output, std::size_t(limits.maxOutput) + 1);
    if (errRead.get() >= 0)
        drain(errRead, errors, maxErrorText);
    if (std::int64_t(output.size()) > limits.maxOutput)
        throw InspectFailure::manifestTooLarge(limits.maxOutput);

    const int status = statusOf(waitStatus);
    if (!WIFEXITED(waitStatus) || status != 0) {
        std::string text;
        if (Utf8Text::isValid(errors))
            text = Utf8Text::trimmed(errors);
        if (!shownName.empty())
            text = Utf8Text::replaced(text, archive, shownName);
        if (!text.empty())
            throw InspectFailure::unzipFailed(text);
        throw InspectFailure::unzipFailed("code " + std::to_string(status));
    }
    return output;
}

} // namespace UnzipRunner
