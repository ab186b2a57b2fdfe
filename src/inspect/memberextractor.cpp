#include "memberextractor.h"

#include "utf8.h"

#include "aabinspector.h"
#include "manifestreader.h"

#include <QProcess>

namespace MemberExtractor {

QString archiveArgument(const QString &path) {
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const QStringView name = QStringView(path).mid(nameStart);
    const bool isPattern = name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
    if (!isPattern)
        return path;

    QString argument = path.left(nameStart);
    for (const QChar c : name) {
        if (c == u'*' || c == u'?' || c == u'[')
            argument += u'[' + c + u']';
        else if (c == u'\\')
            argument += QStringLiteral("\\\\");
        else
            argument += c;
    }
    return argument;
}

QByteArray extract(const QString &program, const QString &archivePath, const QString &member) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    const QStringList arguments{QStringLiteral("-p"), archiveArgument(archivePath), member};
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw AABInspectorError::unzipFailed(process.errorString());

    // QProcess reads both pipes into its own buffers while it waits, whichever fills first.
    // A wait that gives up while the tool still runs would leave a partial manifest.
    if (!process.waitForFinished(-1) && process.state() != QProcess::NotRunning) {
        const QString text = process.errorString();
        process.kill();
        process.waitForFinished();
        throw AABInspectorError::unzipFailed(text);
    }
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();

    const int status = process.exitCode();
    if (process.exitStatus() != QProcess::NormalExit || status != 0) {
        const QString text = strictUtf8(errors).value_or(QString()).trimmed();
        if (!text.isEmpty())
            throw AABInspectorError::unzipFailed(text);
        throw AABInspectorError::unzipFailed(QStringLiteral("code %1").arg(status));
    }
    return output;
}

} // namespace MemberExtractor
