#include "memberextractor.h"

#include "utf8.h"

#include "aabinspector.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Only the start of a tool's complaint is shown; the rest is read and dropped.
constexpr qsizetype maxErrorText = 64 * 1024;

void stop(QProcess &process) {
    process.kill();
    process.waitForFinished(-1);
}

} // namespace

namespace MemberExtractor {

QByteArray extract(const QString &program, const QString &archive, const QString &member,
                   const Limits &limits, int passedDescriptor, const QString &shownName) {
    const QStringList arguments{QStringLiteral("-p"), archive, member};
    return run(program, arguments, archive, limits, passedDescriptor, shownName);
}

QByteArray run(const QString &program, const QStringList &arguments, const QString &archive,
               const Limits &limits, int passedDescriptor, const QString &shownName) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls. The death signal
    // follows the thread that starts the tool, which waits for it here, so it is the process's
    // death that ends the tool (a killed command-line program or application leaves none behind).
    process.setChildProcessModifier([parent, passedDescriptor] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
        if (passedDescriptor >= 0)
            ::fcntl(passedDescriptor, F_SETFD, 0);
    });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw AABInspectorError::unzipFailed(process.errorString());

    QByteArray output;
    QByteArray errors;
    const auto drain = [&] {
        output += process.readAllStandardOutput();
        const QByteArray more = process.readAllStandardError();
        errors += more.left(maxErrorText - errors.size());
    };
    QElapsedTimer clock;
    clock.start();
    // QProcess reads both pipes into its own buffers while it waits, whichever fills first;
    // waitForReadyRead() comes back with each new piece of standard output, so the output is
    // measured while it grows, at most one pipe's worth past the limit.
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = limits.timeout.count() - clock.elapsed();
        if (left <= 0) {
            stop(process);
            throw AABInspectorError::unzipFailed(
                QStringLiteral("délai de %1 s dépassé").arg(limits.timeout.count() / 1000.0));
        }
        process.waitForReadyRead(int(std::min<qint64>(left, 1000)));
        drain();
        if (output.size() > limits.maxOutput) {
            stop(process);
            throw AABInspectorError::manifestTooLarge(limits.maxOutput);
        }
    }
    drain();
    if (output.size() > limits.maxOutput)
        throw AABInspectorError::manifestTooLarge(limits.maxOutput);

    const int status = process.exitCode();
    if (process.exitStatus() != QProcess::NormalExit || status != 0) {
        QString text = strictUtf8(errors).value_or(QString()).trimmed();
        if (!shownName.isEmpty())
            text.replace(archive, shownName);
        if (!text.isEmpty())
            throw AABInspectorError::unzipFailed(text);
        throw AABInspectorError::unzipFailed(QStringLiteral("code %1").arg(status));
    }
    return output;
}

} // namespace MemberExtractor
