#include "memberextractor.h"

#include "aabinspector.h"
#include "manifestreader.h"

#include <QProcess>

namespace MemberExtractor {

QByteArray extract(const QString &program, const QString &archivePath, const QString &member) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    const QStringList arguments{QStringLiteral("-p"), archivePath, member};
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw AABInspectorError::unzipFailed(process.errorString());

    // QProcess reads both pipes into its own buffers while it waits, whichever fills first.
    process.waitForFinished(-1);
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();

    const int status = process.exitCode();
    if (process.exitStatus() != QProcess::NormalExit || status != 0) {
        const QString text = ManifestReader::strictUtf8(errors).value_or(QString()).trimmed();
        if (!text.isEmpty())
            throw AABInspectorError::unzipFailed(text);
        throw AABInspectorError::unzipFailed(QStringLiteral("code %1").arg(status));
    }
    return output;
}

} // namespace MemberExtractor
