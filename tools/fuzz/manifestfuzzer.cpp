// libFuzzer target: the bytes of a compiled manifest, as unzip would hand them over, go through
// the wire reader and the manifest reading exactly as an inspection does. Any crash, sanitizer
// report, leak or memory use above the run's limit is a finding.
#include "aabinspector.h"
#include "manifestreader.h"
#include "protoreader.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every field of a message and of the messages nested in it, to a fixed depth, as a caller
// that copies payloads would read them.
void walk(const QByteArray &bytes, int depth) {
    ProtoReader reader(bytes);
    while (const auto field = reader.next()) {
        if (field->lengthDelimited && depth > 0)
            walk(*field->lengthDelimited, depth - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray manifest(reinterpret_cast<const char *>(data), qsizetype(size));
    walk(manifest, 4);
    try {
        const AABInfo info = AABInspector::infoFromManifest(manifest, QUrl());
        if (info.applicationId.isEmpty())
            __builtin_trap(); // an inspection never succeeds without a package
    } catch (const AABInspectorError &) {
        // Refusing a damaged manifest is the expected outcome for most inputs.
    }
    return 0;
}
