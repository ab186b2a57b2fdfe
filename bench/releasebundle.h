#pragma once

#include "aabbuilder.h"
#include "measure.h"
#include "testsigner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// A bundle as a release build writes one, release-signed (a send checks the signature first):
// the compiled manifest, the bundle's configuration and a large asset, stored (a build's native
// libraries and media hardly compress). Returns its path, or nothing when it could not be made.
inline QString writeReleaseBundle(const QString &folder, const QString &name,
                                  const QString &package, qint64 versionCode,
                                  qint64 payloadSize) {
    const QString staging = folder + QLatin1Char('/') + name + QStringLiteral(".d");
    const QByteArray manifest =
        AabBuilder::manifestFor(package, versionCode, QStringLiteral("1.0"));
    QList<std::pair<QString, QByteArray>> members{
        {QStringLiteral("BundleConfig.pb"), AabBuilder::varintField(1, 1)},
        {QString::fromLatin1(AabBuilder::manifestMember), manifest}};
    const auto signature = TestSigner::signatureMembers(members);
    if (signature.isEmpty())
        return {};
    members += signature;
    for (const auto &[path, bytes] : members) {
        const QString file = staging + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
    }
    if (!QDir().mkpath(staging + QStringLiteral("/base/assets")) ||
        !makeFile(staging + QStringLiteral("/base/assets/payload.bin"), payloadSize))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    QProcess zip;
    zip.setWorkingDirectory(staging);
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-r"),
               QStringLiteral("-X"), path, QStringLiteral("META-INF"),
               QStringLiteral("BundleConfig.pb"), QStringLiteral("base")});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        return {};
    QDir(staging).removeRecursively();
    return path;
}
