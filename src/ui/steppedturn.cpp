#include "steppedturn.h"

#include <algorithm>

SteppedTurn::SteppedTurn(QObject *parent)
    : QObject(parent) {
    // A step a few milliseconds late is not seen; a coarse timer lets the system group wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SteppedTurn::step);
    updateInterval();
}

void SteppedTurn::setRunning(bool running) {
    if (running == isRunning())
        return;
    if (running)
        m_timer.start();
    else
        m_timer.stop();
    emit runningChanged();
}

void SteppedTurn::setSteps(int steps) {
    steps = std::max(1, steps);
    if (steps == m_steps)
        return;
    m_steps = steps;
    m_step %= m_steps;
    updateInterval();
    emit stepsChanged();
    emit angleChanged();
}

void SteppedTurn::setPeriod(int milliseconds) {
    milliseconds = std::max(1, milliseconds);
    if (milliseconds == m_period)
        return;
    m_period = milliseconds;
    updateInterval();
    emit periodChanged();
}

void SteppedTurn::updateInterval() {
    m_timer.setInterval(std::max(1, m_period / m_steps));
}

void SteppedTurn::step() {
    m_step = (m_step + 1) % m_steps;
    emit angleChanged();
}
