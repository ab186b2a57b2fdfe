#include "retry.h"

#include <QRandomGenerator>
#include <algorithm>

QString roughDuration(std::chrono::milliseconds wait) {
    const qint64 seconds = (wait.count() + 999) / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1 h").arg((seconds + 1800) / 3600);
    if (seconds >= 60)
        return QStringLiteral("%1 min").arg((seconds + 59) / 60);
    return QStringLiteral("%1 s").arg(seconds);
}

Backoff::Backoff(RetryPolicy policy)
    : m_policy(policy) {
    m_run.start();
}

qint64 Backoff::elapsedSeconds() const {
    return (m_run.elapsed() + 999) / 1000;
}

std::optional<std::chrono::milliseconds> Backoff::nextWait(std::chrono::milliseconds atLeast) {
    if (!m_since.isValid())
        m_since.start();
    const qint64 first = std::max<qint64>(1, m_policy.firstWait.count());
    const qint64 longest = std::max<qint64>(first, m_policy.longestWait.count());
    const int doublings = std::min(m_attempt, 30);
    const qint64 ceiling = std::min(longest, first << doublings);
    ++m_attempt;
    // Half fixed, half random: clients that lost the same connection do not all come back at
    // the same instant, and no wait collapses to nothing.
    const qint64 wait = std::max<qint64>(
        atLeast.count(),
        ceiling / 2 +
            qint64(QRandomGenerator::global()->bounded(quint64(ceiling - ceiling / 2 + 1))));
    if (m_since.elapsed() + wait > m_policy.giveUpAfter.count())
        return std::nullopt;
    return std::chrono::milliseconds(wait);
}

void Backoff::reset() {
    m_attempt = 0;
    m_since.invalidate();
    m_run.start();
}
