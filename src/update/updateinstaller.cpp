#include "http.h"
#include "shellword.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace Updater {

QString shellWord(const QString &text) {
    QString word = text;
    word.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

namespace {

// What a blocking step reports back to the interface thread; exceptions are raised there, not
// inside the worker, so that they keep their type through the future.
struct Outcome {
    bool started = true;
    int exitCode = 0;
    QString errorText;
};

// Blocks the worker thread until the program has exited. Its channels are the program's own.
Outcome runBlocking(const QString &path, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(path, arguments);
    if (!process.waitForStarted(-1))
        return {false, 0, process.errorString()};
    // A wait that gives up while the program still runs must not pass for its success: a
    // half-extracted archive would be installed.
    if (!process.waitForFinished(-1) && process.state() != QProcess::NotRunning) {
        const QString text = process.errorString();
        process.kill();
        process.waitForFinished();
        return {false, 0, text};
    }
    int code = process.exitCode();
    // A program killed by a signal has no status of its own; it must not pass for a success.
    if (process.exitStatus() == QProcess::CrashExit && code == 0)
        code = -1;
    return {true, code, {}};
}

QCoro::Task<void> run(QString path, QStringList arguments) {
    // GCC 12 mishandles temporaries inside a co_await expression: the future is named first.
    QFuture<Outcome> running =
        QtConcurrent::run([path, arguments] { return runBlocking(path, arguments); });
    const Outcome outcome = co_await running;
    if (!outcome.started)
        throw Error(outcome.errorText);
    if (outcome.exitCode != 0)
        throw UpdaterError::badArchive(
            QStringLiteral("échec %1 code %2").arg(path).arg(outcome.exitCode));
}

// The archive may be large: it is read in chunks on a worker thread.
struct Digest {
    QString hex;
    QString errorText;
};

Digest sha256Of(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {{}, file.errorString()};
    return {QString::fromLatin1(hash.result().toHex()), {}};
}

// Only ASCII letters fold: a digest written with any other character does not match.
bool sameHex(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

QString findApp(const QString &dir) {
    const QString preferred = dir + QStringLiteral("/Vantrove.app");
    if (QFileInfo::exists(preferred))
        return preferred;
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() == QLatin1String("app"))
            return dir + QLatin1Char('/') + entry;
    }
    throw UpdaterError::badArchive(QStringLiteral("aucun .app trouvé"));
}

QString swapScript(const QString &newApp, const QString &running, const QString &target) {
    const QString t = shellWord(target);
    const QString r = shellWord(running);
    const QStringList lines = {
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("sleep 1"),
        QStringLiteral("rm -rf ") + t,
        QStringLiteral("mv ") + shellWord(newApp) + QLatin1Char(' ') + t,
        QStringLiteral("if [ %1 != %2 ]; then rm -rf %1; fi").arg(r, t),
        QStringLiteral("setsid ") + shellWord(target + QStringLiteral("/bin/vantrove")) +
            QStringLiteral(" >/dev/null 2>&1 &"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace

InstallTarget currentInstallTarget() {
    InstallTarget target;
    const QFileInfo binDir(QCoreApplication::applicationDirPath());
    if (binDir.fileName() == QLatin1String("bin")) {
        const QFileInfo bundle(binDir.absolutePath());
        if (bundle.fileName().endsWith(QLatin1String(".app")))
            target.runningBundlePath = bundle.absoluteFilePath();
    }
    target.quit = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return target;
}

QCoro::Task<void> performUpdate(Manifest manifest) {
    InstallTarget target = currentInstallTarget();
    co_await performUpdate(std::move(manifest), std::move(target));
}

QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target) {
    // The swap script deletes the running bundle: without one there is nothing it may safely
    // point at, so nothing is downloaded.
    if (!target.runningBundlePath)
        throw UpdaterError::notInBundle();
    const QString running = QDir::cleanPath(*target.runningBundlePath);

    const QUrl url(manifest.url, QUrl::StrictMode);
    if (manifest.url.isEmpty() || !url.isValid())
        throw UpdaterError::badURL();

    const Http::Download download = co_await Http::download(url);

    const QString workDir = QDir::tempPath() + QStringLiteral("/vantrove-update-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(workDir))
        throw Error(QStringLiteral("Impossible de créer le dossier de travail (%1)").arg(workDir));

    // QFile::rename copies then removes when the two paths are on different file systems.
    const QString zipPath = workDir + QStringLiteral("/update.zip");
    QFile downloaded(download.filePath);
    if (!downloaded.rename(zipPath))
        throw Error(downloaded.errorString());

    if (!manifest.sha256 || manifest.sha256->isEmpty())
        throw UpdaterError::checksum();
    QFuture<Digest> hashing = QtConcurrent::run([zipPath] { return sha256Of(zipPath); });
    const Digest digest = co_await hashing;
    if (!digest.errorText.isEmpty())
        throw Error(digest.errorText);
    if (!sameHex(digest.hex, *manifest.sha256))
        throw UpdaterError::checksum();

    const QString outDir = workDir + QStringLiteral("/out");
    const QStringList unzipArguments = {QStringLiteral("-q"), QStringLiteral("-o"), zipPath,
                                        QStringLiteral("-d"), outDir};
    const QString unzip = QStringLiteral("/usr/bin/unzip");
    co_await run(unzip, unzipArguments);

    const QString newApp = findApp(outDir);
    const QString targetPath =
        QFileInfo(running).path() + QLatin1Char('/') + QFileInfo(newApp).fileName();

    const QString scriptPath = workDir + QStringLiteral("/swap.sh");
    QSaveFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly))
        throw Error(script.errorString());
    script.write(swapScript(newApp, running, targetPath).toUtf8());
    if (!script.commit())
        throw Error(script.errorString());

    const QStringList chmodArguments = {QStringLiteral("+x"), scriptPath};
    const QString chmod = QStringLiteral("/bin/chmod");
    co_await run(chmod, chmodArguments);

    // The script outlives the program: it finishes the swap after the program has quit.
    QProcess bash;
    bash.setProgram(QStringLiteral("/bin/bash"));
    bash.setArguments({scriptPath});
    if (!bash.startDetached()) {
        const QString reason = bash.errorString();
        throw Error(reason.isEmpty() ? QStringLiteral("Impossible de lancer /bin/bash") : reason);
    }

    if (target.quit)
        target.quit();
}

} // namespace Updater
