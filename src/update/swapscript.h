#pragma once

#include <QString>

namespace Updater {

// What the swap script is told; every path is absolute.
struct SwapPlan {
    QString newBundle;    // the checked new bundle, in the work folder
    QString running;      // the installed bundle
    QString target;       // where the new bundle goes: beside `running`, under its own name
    QString workDir;      // removed once the swap is done
    QString logPath;      // appended to, one line per step
    QString version;      // the version being installed
    qint64 processId = 0; // the program to wait for
    int waitSeconds = 30; // how long it may take to quit
};

// The bash script that swaps the bundles once the program has quit: it waits for the process,
// checks the new bundle again, renames the installed one aside (<name>.old-<time>) and the new
// one into place, both within one folder, so the install path always holds a whole bundle
// except for the instant between the two renames, during which termination signals are held.
// On any failure it renames back, starts the old version and logs why; after a success it
// starts the new version, then deletes the old copy and the work folder.
[[nodiscard]] QString swapScript(const SwapPlan &plan);

} // namespace Updater
