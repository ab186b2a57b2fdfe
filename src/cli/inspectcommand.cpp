#include "aabinspector.h"
#include "bundledetails.h"
#include "commands.h"
#include "error.h"
#include "fileurl.h"
#include "jsonline.h"
#include "openregular.h"
#include "usage.h"

#include <QFile>
#include <cstdio>

namespace {

void addInfo(JsonLine &line, const AABInfo &info) {
    line.add("applicationId", info.applicationId);
    if (info.versionCode)
        line.add("versionCode", *info.versionCode);
    if (info.versionName)
        line.add("versionName", *info.versionName);
}

void addDetails(JsonLine &line, const BundleDetails &details) {
    addInfo(line, details.info);
    if (details.manifest.minSdk)
        line.add("minSdk", *details.manifest.minSdk);
    if (details.manifest.targetSdk)
        line.add("targetSdk", *details.manifest.targetSdk);
    line.add("debuggable", details.manifest.debuggable);
    line.add("permissions", details.manifest.permissions);
    line.add("abis", details.abis);
    line.add("modules", details.modules);
    line.add("size", details.size);
    const BundleSigning &signing = details.signing;
    JsonLine signature;
    signature.add("signed", signing.isSigned);
    signature.add("verified", signing.verified);
    if (signing.isSigned && !signing.verified)
        signature.add("reason", signing.problem);
    if (!signing.certSha256.isEmpty()) {
        signature.add("certSha256", signing.certSha256);
        signature.add("certSha1", signing.certSha1);
        signature.add("subject", signing.subject);
        signature.add("debugCertificate", signing.debugCertificate);
    }
    if (signing.notAfter.isValid())
        signature.add("notAfter", signing.notAfter.toString(Qt::ISODate));
    line.add("signing", signature);

    QList<JsonLine> libraries;
    for (const NativeLibrary &library : details.nativeLibraries) {
        JsonLine entry;
        entry.add("path", library.path);
        entry.add("abi", library.abi);
        if (library.align)
            entry.add("align", *library.align);
        else
            entry.add("error", library.problem);
        libraries.append(entry);
    }
    line.add("nativeLibraries", libraries);
    QList<JsonLine> components;
    for (const ManifestComponent &component : details.components) {
        JsonLine entry;
        entry.add("kind", component.kind);
        entry.add("name", component.name);
        if (component.exported)
            entry.add("exported", *component.exported);
        entry.add("intentFilter", component.intentFilter);
        if (component.module != QLatin1String("base"))
            entry.add("module", component.module);
        components.append(entry);
    }
    line.add("components", components);
    QList<JsonLine> sizes;
    for (const ModuleSize &module : details.moduleSizes) {
        JsonLine entry;
        entry.add("name", module.name);
        entry.add("compressed", module.compressed);
        entry.add("uncompressed", module.uncompressed);
        sizes.append(entry);
    }
    line.add("moduleSizes", sizes);
    line.add("mapping", details.mapping);
    line.add("nativeSymbols", details.nativeSymbols);
}

// One line of output for a file; `inspected` tells whether it gave values or an error. The file
// is opened by the exact bytes of its argument and shown as their text.
QByteArray resultLine(const QByteArray &argument, bool withDetails, bool &inspected) {
    JsonLine line;
    line.add("file", QString::fromUtf8(argument));
    try {
        const QUrl url = fileUrlOfPath(
            QByteArray::fromStdString(PathBytes::commandLinePath(argument.toStdString())));
        if (withDetails)
            addDetails(line, BundleDetailsReader::read(url));
        else
            addInfo(line, AABInspector::inspect(url));
        inspected = true;
    } catch (const std::exception &error) {
        line.add("error", describe(error));
        inspected = false;
    }
    return line.text();
}

} // namespace

int runInspect(const QList<QByteArray> &given) {
    QList<QByteArray> arguments = given;
    // The options before the files only, as the front reads them: a file may well be called
    // --details. Not QCommandLineParser: a file name need not be UTF-8.
    const bool withDetails = !arguments.isEmpty() && arguments.first() == "--details";
    if (withDetails)
        arguments.removeFirst();
    const Usage::Command &inspect = *Usage::find("inspect");
    if (!arguments.isEmpty() && Usage::isHelp(arguments.first().constData())) {
        std::fputs(Usage::help(inspect).c_str(), stdout);
        return 0;
    }
    if (arguments.isEmpty()) {
        std::fputs(Usage::noFileToInspect().c_str(), stderr);
        std::fputs(Usage::synopsis(inspect).c_str(), stderr);
        return 2;
    }

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    bool allInspected = true;
    for (const QByteArray &argument : arguments) {
        bool inspected = false;
        const QByteArray line = resultLine(argument, withDetails, inspected);
        allInspected = allInspected && inspected;
        out.write(line);
        out.flush();
    }
    return allInspected ? 0 : 1;
}
