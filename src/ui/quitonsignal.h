#pragma once

class QCoreApplication;

// SIGTERM (a session ending, `kill`), SIGHUP (the terminal closed) and SIGINT (Ctrl+C in a
// terminal) end the event loop instead of killing the process outright, so that what is still
// on its way to disk (the history) gets there and the instance lock is released. No question is
// asked; a second signal ends the process at once. A send in progress is not finished: it comes
// back as interrupted at the next start.
void quitOnTerminationSignals(QCoreApplication &app);
