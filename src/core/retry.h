#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <optional>

// How long to keep trying a step that failed for a passing reason (a dropped connection, a
// server busy or overloaded): exponential waits with jitter, given up once failures have
// followed one another for longer than giveUpAfter without any progress in between.
struct RetryPolicy {
    std::chrono::milliseconds firstWait{1000};
    std::chrono::milliseconds longestWait{30000};
    std::chrono::milliseconds giveUpAfter{120000};
};

// A wait a server asked for, rounded as a person says it: "24 h", "5 min", "30 s".
[[nodiscard]] QString roughDuration(std::chrono::milliseconds wait);

class Backoff {
public:
    explicit Backoff(RetryPolicy policy = {});

    // The wait before the next attempt, or nothing when the next attempt would start past the
    // bound. The first call starts the clock of the current run of failures. atLeast is what the
    // server asked for (Retry-After): the wait is never shorter.
    [[nodiscard]] std::optional<std::chrono::milliseconds>
    nextWait(std::chrono::milliseconds atLeast = std::chrono::milliseconds(0));
    // Progress was made: the next failure starts a new run.
    void reset();
    // How long the current run has lasted, from its first attempt (the making of the Backoff, or
    // the last progress) to now, rounded up: what a text after the bound says was tried.
    [[nodiscard]] qint64 elapsedSeconds() const;

    [[nodiscard]] const RetryPolicy &policy() const { return m_policy; }

private:
    RetryPolicy m_policy;
    int m_attempt = 0;
    QElapsedTimer m_since;
    QElapsedTimer m_run;
};
