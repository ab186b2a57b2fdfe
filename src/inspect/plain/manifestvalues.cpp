#include "manifestvalues.h"

#include "inspectfailure.h"
#include "openregular.h"
#include "rootattributes.h"
#include "unziprunner.h"

#include <unistd.h>

namespace BundleManifest {

ManifestValues inspect(const std::string &path, std::string_view shownName) {
    const OpenRegular::Opened file = OpenRegular::open(path);
    if (file.notRegular)
        throw InspectFailure::notRegularFile(file.failure);
    // unzip gives no message at all for an archive it cannot open: the reason is given here.
    if (file.descriptor < 0)
        throw InspectFailure::unzipFailed(file.failure);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{file.descriptor};
    // The tool reads the file already opened and checked here, through its descriptor: the
    // name is never parsed again, as a pattern, as text or otherwise, and cannot change meanwhile.
    const std::string archive = "/dev/fd/" + std::to_string(file.descriptor);
    const std::string manifest =
        UnzipRunner::run(UnzipRunner::unzipProgram, {"-p", archive, member}, archive, {},
                         file.descriptor, shownName);
    if (manifest.empty())
        throw InspectFailure::emptyManifest();
    return valuesOf(manifest);
}

ManifestValues valuesOf(std::string_view manifest) {
    const std::string packageKey = "package";
    const std::string versionCodeKey = "versionCode";
    const std::string versionNameKey = "versionName";
    const auto attributes =
        RootAttributes::read(manifest, {packageKey, versionCodeKey, versionNameKey});

    const auto package = attributes.find(packageKey);
    if (package == attributes.end() || package->second.empty())
        throw InspectFailure::packageNotFound();

    ManifestValues values;
    values.applicationId = package->second;
    if (const auto versionCode = attributes.find(versionCodeKey); versionCode != attributes.end())
        values.versionCode = RootAttributes::decimalInt64(versionCode->second);
    if (const auto versionName = attributes.find(versionNameKey); versionName != attributes.end())
        values.versionName = versionName->second;
    return values;
}

} // namespace BundleManifest
