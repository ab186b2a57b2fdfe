#include "updater.h"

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

const QString failurePrefix = QStringLiteral("Mise à jour échouée : ");

QString textOf(const QString &line) {
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : line.mid(space + 1);
}

} // namespace

QString swapLogPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantrove/update.log");
}

std::optional<QString> updateFailureInLog(const QString &log, const QString &runningVersion) {
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype start = -1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (textOf(lines[i]).startsWith(QStringLiteral("début : "))) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return std::nullopt;
    const QString begun = textOf(lines[start]);
    const QString version = begun.mid(begun.indexOf(QLatin1String("version ")) + 8);
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString text = textOf(lines[i]);
        if (text.startsWith(QStringLiteral("réussite")))
            return std::nullopt;
        if (text.startsWith(QStringLiteral("échec : ")))
            return failurePrefix + text.mid(8);
    }
    // Stopped before its end: if this program is the new version, the install is done.
    if (version == runningVersion)
        return std::nullopt;
    return failurePrefix + QStringLiteral("la mise à jour a été interrompue avant la fin ; "
                                          "relancez-la depuis le menu");
}

QCoro::Task<std::optional<QString>> takeLastUpdateFailure() {
    const QString path = swapLogPath();
    QFuture<QString> reading = QtConcurrent::run([path]() -> QString {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        if (file.size() > logReadLimit)
            file.seek(file.size() - logReadLimit);
        const QString text = QString::fromUtf8(file.read(logReadLimit));
        file.close();
        // Archived, so that the next start does not show it again.
        const QString archive = path + QStringLiteral(".1");
        QFile::remove(archive);
        if (!QFile::rename(path, archive))
            QFile::remove(path);
        return text;
    });
    const QString text = co_await reading;
    if (text.isEmpty())
        co_return std::nullopt;
    co_return updateFailureInLog(text, currentVersion());
}

} // namespace Updater
