#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

// The swap script writes one line per step, "<UTC time> <text>", starting with
// "début : version <v>" and ending, when it got that far, with "réussite : …" or
// "échec : <reason>". Lines after the end (the deletion of the old copy, which runs while the new
// version starts) may land in a new log; a log without "début" decides nothing.
namespace Updater {

namespace {

// A log is a few lines; anything larger is not one of ours, and only its end is read.
constexpr qint64 logReadLimit = 64 * 1024;

QString failurePrefix() {
    return QCoreApplication::translate("SwapLog", "Mise à jour échouée : ");
}

QString textOf(const QString &line) {
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : line.mid(space + 1);
}

} // namespace

QString swapLogPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove/update.log");
}

namespace {

// The last attempt of a log: where its "début" is, and how it ended, if it did.
struct LastSwap {
    bool begun = false;
    bool ended = false;
    QString version;
    std::optional<QString> failure;
};

LastSwap lastSwap(const QString &log) {
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype start = -1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (textOf(lines[i]).startsWith(QStringLiteral("début : "))) {
            start = i;
            break;
        }
    }
    LastSwap swap;
    if (start < 0)
        return swap;
    swap.begun = true;
    const QString begun = textOf(lines[start]);
    swap.version = begun.mid(begun.indexOf(QLatin1String("version ")) + 8);
    for (qsizetype i = start + 1; i < lines.size() && !swap.ended; ++i) {
        const QString text = textOf(lines[i]);
        if (text.startsWith(QStringLiteral("réussite"))) {
            swap.ended = true;
        } else if (text.startsWith(QStringLiteral("échec : "))) {
            swap.ended = true;
            swap.failure = failurePrefix() + text.mid(8);
        }
    }
    return swap;
}

} // namespace

std::optional<QString> updateFailureInLog(const QString &log, const QString &runningVersion) {
    const LastSwap swap = lastSwap(log);
    if (!swap.begun || swap.ended)
        return swap.failure;
    // Stopped before its end (or still deciding): if this program is the new version, the
    // install is done.
    if (swap.version == runningVersion)
        return std::nullopt;
    return failurePrefix() +
           QCoreApplication::translate("SwapLog", "la mise à jour a été interrompue avant la fin ; "
                                                  "relance-la depuis le menu");
}

QCoro::Task<std::optional<QString>> takeLastUpdateFailure() {
    const QString path = swapLogPath();
    const QString running = currentVersion();
    QFuture<std::optional<QString>> reading =
        QtConcurrent::run([path, running]() -> std::optional<QString> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            if (file.size() > logReadLimit)
                file.seek(file.size() - logReadLimit);
            const QString text = QString::fromUtf8(file.read(logReadLimit));
            file.close();
            const std::optional<QString> failure = updateFailureInLog(text, running);
            // The new version started by a swap that is still waiting for it: the swap's end
            // (its success, or its failure for the old version to show) is still to come.
            const LastSwap swap = lastSwap(text);
            if (!failure && swap.begun && !swap.ended)
                return std::nullopt;
            // Archived, so that the next start does not show it again.
            const QString archive = path + QStringLiteral(".1");
            QFile::remove(archive);
            if (!QFile::rename(path, archive))
                QFile::remove(path);
            return failure;
        });
    co_return co_await reading;
}

} // namespace Updater
