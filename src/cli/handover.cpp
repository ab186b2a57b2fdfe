#include "handover.h"

#include "bilingual.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace Handover {

bool isNetworkCommand(const char *command) {
    return command &&
           (std::strcmp(command, "send") == 0 || std::strcmp(command, "check-update") == 0 ||
            std::strcmp(command, "tracks") == 0 || std::strcmp(command, "promote") == 0 ||
            std::strcmp(command, "rollout") == 0 || std::strcmp(command, "doctor") == 0 ||
            std::strcmp(command, "share") == 0);
}

bool isLocalCommand(const char *command) {
    return command &&
           (std::strcmp(command, "inspect") == 0 || std::strcmp(command, "history") == 0 ||
            std::strcmp(command, "desktop") == 0 || std::strcmp(command, "exchange") == 0);
}

int execBeside(const char *program, char *argv[]) {
    // The program file itself, whatever folder or link the command was started through.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fputs(Bilingual{"vantrove-cli ne trouve pas son propre dossier : réinstalle "
                             "Vantrove.\n",
                             "vantrove-cli cannot find its own folder: reinstall Vantrove.\n"}
                       .chosen(),
                   stderr);
        return 1;
    }
    std::string path(self, size_t(length));
    path = path.substr(0, path.rfind('/') + 1) + program;
    ::execv(path.c_str(), argv);
    const std::string reason = std::strerror(errno);
    std::fputs(Bilingual{"%1 ne peut pas être lancé (%2) : réinstalle Vantrove.\n",
                         "%1 cannot be started (%2): reinstall Vantrove.\n"}
                   .filled({path, reason})
                   .c_str(),
               stderr);
    return 1;
}

} // namespace Handover
