#pragma once

#include <functional>

class QCoreApplication;

// SIGTERM (a session ending, `kill`), SIGHUP (the terminal closed) and SIGINT (Ctrl+C in a
// terminal) end the event loop instead of killing the process outright, so that what is still
// on its way to disk (the history) gets there and the instance lock is released. No question is
// asked. The signals are answered on a thread of their own: a second signal ends the process at
// once, even while the interface thread is busy, after the last words below (a third one does
// not wait for those either). A send in progress is not finished: it comes back as interrupted
// at the next start.
void quitOnTerminationSignals(QCoreApplication &app);

// What a second signal runs, on the signal thread, before the process ends: it must return
// within a short bound (waiting for the history writer, say). Replacing it, or clearing it with
// nullptr, waits until a running one has returned, so that what it uses may then go.
void setLastWordsBeforeExit(std::function<void()> flush);
