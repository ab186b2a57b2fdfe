// vantrove-cli: the front of the command-line tool, without Qt, so that `vantrove-cli inspect
// FILE` starts like a tool. It serves `inspect FILE…` and `--version` itself and hands every
// other command, with the same command line, to the Qt program beside it (handover.h).

#include "handover.h"
#include "jsontext.h"
#include "usage.h"

#include "inspectfailure.h"
#include "manifestvalues.h"
#include "openregular.h"
#include "utf8text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Writes all of it to standard output, unbuffered: each file's line goes out as it is done.
bool writeOut(const std::string &text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(1, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += std::size_t(count);
    }
    return true;
}

// One line for a file: "file", then the values or "error". The file's argument is shown as
// text (bytes that are not UTF-8 become U+FFFD); the file is opened by its exact bytes.
std::string resultLine(const char *argument, bool &inspected) {
    std::string line = "{\"file\":" + jsonText(Utf8Text::withReplacement(argument));
    try {
        const std::string path = PathBytes::commandLinePath(argument);
        const ManifestValues values =
            BundleManifest::inspect(path, Utf8Text::withReplacement(path));
        line += ",\"applicationId\":" + jsonText(values.applicationId);
        if (values.versionCode)
            line += ",\"versionCode\":" + std::to_string(*values.versionCode);
        if (values.versionName)
            line += ",\"versionName\":" + jsonText(*values.versionName);
        inspected = true;
    } catch (const std::exception &error) {
        line += ",\"error\":" + jsonText(Utf8Text::withReplacement(error.what()));
        inspected = false;
    }
    return line + "}\n";
}

int inspect(int count, char *files[]) {
    if (count == 0) {
        std::fputs(Usage::noFileToInspect().c_str(), stderr);
        std::fputs(Usage::synopsis(*Usage::find("inspect")).c_str(), stderr);
        return 2;
    }
    bool allInspected = true;
    for (int i = 0; i < count; ++i) {
        bool inspected = false;
        const std::string line = resultLine(files[i], inspected);
        allInspected = allInspected && inspected;
        if (!writeOut(line))
            return 1;
    }
    return allInspected ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 2) {
        std::fputs(Usage::whole().c_str(), stderr);
        return 2;
    }
    const char *command = argv[1];
    // The updater asks a new bundle which version it is before installing it.
    if (std::strcmp(command, "--version") == 0 && argc == 2) {
        writeOut("vantrove-cli " VANTROVE_VERSION "\n");
        return 0;
    }
    if (Usage::isHelp(command) && argc == 2)
        return writeOut(Usage::whole()) ? 0 : 1;
    // Options only before the files: a file may well be called --details. `inspect --details
    // --help` is answered by the Qt program, from the same table.
    if (std::strcmp(command, "inspect") == 0) {
        if (argc > 2 && Usage::isHelp(argv[2]))
            return writeOut(Usage::help(*Usage::find("inspect"))) ? 0 : 1;
        if (argc == 2 || std::strcmp(argv[2], "--details") != 0)
            return inspect(argc - 2, argv + 2);
    }
    if (Handover::isNetworkCommand(command))
        return Handover::execBeside(Handover::networkProgram, argv);
    if (Handover::isLocalCommand(command))
        return Handover::execBeside(Handover::localProgram, argv);
    std::fputs(Usage::unknownCommand(command).c_str(), stderr);
    std::fputs(Usage::whole().c_str(), stderr);
    return 2;
}
