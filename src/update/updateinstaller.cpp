#include "bundlecheck.h"
#include "http.h"
#include "releasesignature.h"
#include "swapscript.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace Updater {

namespace {

// What a blocking step reports back to the interface thread; exceptions are raised there, not
// inside the worker, so that they keep their type through the future.
struct Outcome {
    bool started = true;
    bool timedOut = false;
    int exitCode = 0;
    QString errorText;
    QByteArray output;
};

// Blocks the worker thread until the program has exited or the time is up (-1: no limit).
// Standard output is captured when asked for, otherwise it is the program's own.
Outcome runBlocking(const QString &path, const QStringList &arguments, int timeoutMs,
                    bool captureOutput) {
    QProcess process;
    if (captureOutput)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForStarted(-1))
        return {false, false, 0, process.errorString(), {}};
    // A wait that gives up while the program still runs must not pass for its success: a
    // half-extracted archive would be installed.
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        const QString text = process.errorString();
        process.kill();
        process.waitForFinished();
        return {false, true, 0, text, {}};
    }
    int code = process.exitCode();
    // A program killed by a signal has no status of its own; it must not pass for a success.
    if (process.exitStatus() == QProcess::CrashExit && code == 0)
        code = -1;
    return {true, false, code, {}, captureOutput ? process.readAllStandardOutput() : QByteArray()};
}

QCoro::Task<void> run(QString path, QStringList arguments) {
    // GCC 12 mishandles temporaries inside a co_await expression: the future is named first.
    QFuture<Outcome> running =
        QtConcurrent::run([path, arguments] { return runBlocking(path, arguments, -1, false); });
    const Outcome outcome = co_await running;
    if (!outcome.started)
        throw Error(outcome.errorText);
    if (outcome.exitCode != 0)
        throw UpdaterError::badArchive(
            QStringLiteral("échec %1 code %2").arg(path).arg(outcome.exitCode));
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

// The version goes into the new bundle's check, the script and its log: plain text only.
bool plainVersion(const QString &version) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z._+~-]{1,64}$"));
    return pattern.match(version).hasMatch();
}

// Runs a blocking disk step on a worker thread; an Error thrown there comes back as its text.
// A plain function, not a coroutine: GCC 12 destroys a lambda handed to a coroutine inside a
// co_await expression twice, so callers name the future and await it.
template <typename F> QFuture<QString> onWorker(F work) {
    return QtConcurrent::run([work]() -> QString {
        try {
            work();
            return {};
        } catch (const Error &e) {
            return e.description().isEmpty() ? QStringLiteral("Erreur") : e.description();
        }
    });
}

void throwIfCancelled(const UpdateOptions &options) {
    if (options.cancel && options.cancel->isCancelled())
        throw Http::Cancelled();
}

// The new bundle must be the version the feed offered: a bundle that cannot even say which
// version it is would not start either.
QCoro::Task<void> checkBundleVersion(QString bundle, QString version) {
    const QString cli = bundle + QStringLiteral("/bin/vantrove-cli");
    QFuture<Outcome> asking = QtConcurrent::run(
        [cli] { return runBlocking(cli, {QStringLiteral("--version")}, 15000, true); });
    const Outcome outcome = co_await asking;
    if (!outcome.started || outcome.exitCode != 0)
        throw UpdaterError::badArchive(
            QStringLiteral("la nouvelle version ne démarre pas : bin/vantrove-cli --version"));
    const QStringList words =
        QString::fromUtf8(outcome.output)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString reported = words.isEmpty() ? QString() : words.last();
    if (reported != version)
        throw UpdaterError::badArchive(
            QStringLiteral("la nouvelle version annonce « %1 » au lieu de « %2 »")
                .arg(reported.left(64), version));
}

void startDetached(const QString &scriptPath) {
    // A session of its own: closing the terminal the program was started from does not end it.
    QProcess process;
    if (QFileInfo(QStringLiteral("/usr/bin/setsid")).isExecutable()) {
        process.setProgram(QStringLiteral("/usr/bin/setsid"));
        process.setArguments({QStringLiteral("/bin/bash"), scriptPath});
    } else {
        process.setProgram(QStringLiteral("/bin/bash"));
        process.setArguments({scriptPath});
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        throw Error(reason.isEmpty() ? QStringLiteral("Impossible de lancer /bin/bash") : reason);
    }
}

// Everything between the work folder's creation and the start of the script: any failure
// leaves the work folder to the caller, who removes it.
// Everything by value: a coroutine's reference parameters may outlive what they refer to.
QCoro::Task<void> prepareAndStart(Manifest manifest, InstallTarget target, UpdateOptions options,
                                  QString running, QString workDir) {
    const QString zipPath = workDir + QStringLiteral("/update.zip");
    Http::DownloadOptions download;
    download.filePath = zipPath;
    download.cancel = options.cancel;
    download.idleTimeoutSeconds = options.idleTimeoutSeconds;
    download.maxBytes = maxArchiveBytes;
    if (options.onProgress) {
        download.onProgress = [onProgress = options.onProgress](qint64 received, qint64 total) {
            onProgress(total > 0 ? qMin(1.0, double(received) / double(total)) : -1.0);
        };
    }
    const QUrl url(manifest.url, QUrl::StrictMode);
    QCoro::Task<Http::FileDownload> downloading = Http::downloadToFile(url, download);
    const Http::FileDownload archive = co_await std::move(downloading);

    // The checksum tells a damaged download; the signature, that the release is ours. Both are
    // settled before anything of the archive is opened.
    if (!manifest.sha256 || manifest.sha256->isEmpty() ||
        !sameHex(QString::fromLatin1(archive.sha256), *manifest.sha256))
        throw UpdaterError::checksum();
    verifyRelease(manifest.version, archive.sha256, manifest.signature, releasePublicKey());
    throwIfCancelled(options);

    const QString outDir = workDir + QStringLiteral("/out");
    const QStringList unzipArguments = {QStringLiteral("-q"), QStringLiteral("-o"), zipPath,
                                        QStringLiteral("-d"), outDir};
    const QString unzip = QStringLiteral("/usr/bin/unzip");
    co_await run(unzip, unzipArguments);
    throwIfCancelled(options);

    // Found and checked on a worker: the archive may hold many entries.
    QFuture<std::pair<QString, std::exception_ptr>> finding =
        QtConcurrent::run([outDir]() -> std::pair<QString, std::exception_ptr> {
            try {
                const QString app = findApp(outDir);
                checkBundleLayout(app);
                return {app, nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        });
    const auto [newApp, problem] = co_await finding;
    if (problem)
        std::rethrow_exception(problem);
    QCoro::Task<void> asking = checkBundleVersion(newApp, manifest.version);
    co_await std::move(asking);
    throwIfCancelled(options);

    SwapPlan plan;
    plan.newBundle = newApp;
    plan.running = running;
    plan.target = QFileInfo(running).path() + QLatin1Char('/') + QFileInfo(newApp).fileName();
    plan.workDir = workDir;
    plan.logPath = swapLogPath();
    plan.version = manifest.version;
    plan.processId = target.processId > 0 ? target.processId : QCoreApplication::applicationPid();

    const QString scriptPath = workDir + QStringLiteral("/swap.sh");
    const QByteArray script = swapScript(plan).toUtf8();
    QFuture<QString> writing = onWorker([scriptPath, script] {
        QSaveFile file(scriptPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() ||
            !file.commit())
            throw Error(file.errorString());
    });
    const QString writeError = co_await writing;
    if (!writeError.isEmpty())
        throw Error(writeError);
    throwIfCancelled(options);

    // From here on the install belongs to the script.
    startDetached(scriptPath);
    if (target.quit)
        target.quit();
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
    QCoro::Task<void> updating =
        performUpdate(std::move(manifest), currentInstallTarget(), UpdateOptions{});
    co_await std::move(updating);
}

QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target) {
    QCoro::Task<void> updating =
        performUpdate(std::move(manifest), std::move(target), UpdateOptions{});
    co_await std::move(updating);
}

QCoro::Task<void> performUpdate(Manifest manifest, InstallTarget target, UpdateOptions options) {
    // The swap replaces the running bundle: without one there is nothing it may safely point
    // at, so nothing is downloaded.
    if (!target.runningBundlePath)
        throw UpdaterError::notInBundle();
    const QString running = QDir::cleanPath(*target.runningBundlePath);

    const QUrl url(manifest.url, QUrl::StrictMode);
    if (manifest.url.isEmpty() || !url.isValid() || url.isRelative())
        throw UpdaterError::badURL();
    if (!plainVersion(manifest.version))
        throw UpdaterError::badArchive(QStringLiteral("numéro de version invalide"));
    throwIfCancelled(options);

    // Beside the installed bundle, on its file system: the swap is then two renames, never a
    // copy. Hidden, so that it does not show among the user's applications meanwhile.
    const QString workDir = QFileInfo(running).path() + QStringLiteral("/.vantrove-update-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QFuture<QString> making = onWorker([workDir] {
        if (!QDir().mkpath(workDir))
            throw Error(QStringLiteral("Impossible de créer le dossier de travail %1 : le dossier "
                                       "de l'installation doit être modifiable")
                            .arg(workDir));
    });
    const QString made = co_await making;
    if (!made.isEmpty())
        throw Error(made);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> preparing = prepareAndStart(manifest, target, options, running, workDir);
        co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failed attempt leaves nothing behind (a handler cannot suspend: the removal is here).
    QFuture<QString> removing = onWorker([workDir] { QDir(workDir).removeRecursively(); });
    co_await removing;
    std::rethrow_exception(failure);
}

} // namespace Updater
