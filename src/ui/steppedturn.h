#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// An angle that goes round in a few steps a second while running, for a spinner: each step asks
// for one frame, where an animator asks for one at every refresh of the screen. Twelve steps a
// turn of a second read as turning and cost a twelfth of a 60 Hz animator's frames or less.
class SteppedTurn : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int steps READ steps WRITE setSteps NOTIFY stepsChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(qreal angle READ angle NOTIFY angleChanged)
public:
    explicit SteppedTurn(QObject *parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }
    void setRunning(bool running);
    // Steps in one turn (at least 1) and the time of one turn in milliseconds.
    [[nodiscard]] int steps() const { return m_steps; }
    void setSteps(int steps);
    [[nodiscard]] int period() const { return m_period; }
    void setPeriod(int milliseconds);
    [[nodiscard]] qreal angle() const { return 360.0 * m_step / m_steps; }

Q_SIGNALS:
    void runningChanged();
    void stepsChanged();
    void periodChanged();
    void angleChanged();

private:
    void step();
    void updateInterval();

    QTimer m_timer;
    int m_steps = 12;
    int m_period = 1000;
    int m_step = 0;
};
