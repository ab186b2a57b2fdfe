#pragma once

#include <QString>

namespace Updater {

// What the swap script is told; every path is absolute.
struct SwapPlan {
    QString newBundle;     // the checked new bundle, in the work folder
    QString running;       // the installed bundle: the new one takes exactly this path
    QString workDir;       // holds the lock; removed once the swap is decided
    QString logPath;       // appended to, one line per step
    QString version;       // the version being installed
    qint64 processId = 0;  // the program to wait for
    int waitSeconds = 30;  // how long it may take to quit
    int readySeconds = 60; // how long the new version may take to report that it is up
};

// The environment variable that tells a window started by the swap script where to report that
// it is up (takeReadyFile(), reportStarted()).
inline constexpr const char *readyFileVariable = "VANTROVE_UPDATE_READY_FILE";

// The bash script that swaps the bundles once the program has quit. It holds a shared lock on
// <work>/lock from its start (the work folder is then known to be in use), waits for the
// process, checks the new bundle again, then exchanges the installed bundle and the new one in
// one step with the new version's `vantrove-cli exchange`, so that the install path always
// holds a whole bundle; where the file system cannot exchange, it renames the installed one
// aside (<name>.old-<time>) and the new one into place, within one folder. It starts the new
// version, which must report that it is up within readySeconds; otherwise, or on any failure,
// the old bundle is put back, started, and the log says why. Termination signals are held from
// the swap until that decision. The old copy and the work folder are deleted last.
[[nodiscard]] QString swapScript(const SwapPlan &plan);

} // namespace Updater
