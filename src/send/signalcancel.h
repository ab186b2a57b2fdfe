#pragma once

#include "http.h"

#include <QObject>
#include <memory>

class QSocketNotifier;

// SIGINT and SIGTERM, while it lives, cancel an operation instead of ending the process: the
// signal is carried to the event loop (a self-pipe) and cancels the token there, so that the
// transfer stops, the edit is deleted and the command can still say what became of it. A
// terminal's second Ctrl+C is taken the same way.
class SignalCancel : public QObject {
    Q_OBJECT

public:
    SignalCancel();
    ~SignalCancel() override;

    [[nodiscard]] std::shared_ptr<Http::CancelToken> token() const { return m_token; }
    // The signal that cancelled, 0 while none came.
    [[nodiscard]] int signal() const { return m_signal; }
    // The exit status of a command ended by it: 128 + the signal (130, 143).
    [[nodiscard]] int exitStatus() const { return 128 + m_signal; }

private:
    void take();

    std::shared_ptr<Http::CancelToken> m_token = std::make_shared<Http::CancelToken>();
    QSocketNotifier *m_notifier = nullptr;
    int m_signal = 0;
};
