#include "bundlecheck.h"
#include "http.h"
#include "releasesignature.h"
#include "swapscript.h"
#include "updater.h"
#include "durablefile.h"
#include "worklock.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <sys/stat.h>
#include <exception>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace Updater {

UpdaterError UpdaterError::diskFull(const QString &folder, qint64 needed, qint64 available) {
    const auto megabytes = [](qint64 bytes) {
        return QString::number((bytes + (1 << 20) - 1) >> 20);
    };
    QString text =
        QCoreApplication::translate("UpdateInstaller", "Espace disque insuffisant dans %1")
            .arg(folder);
    if (needed >= 0)
        text += QCoreApplication::translate("UpdateInstaller",
                                            " : la mise à jour a besoin de %1 Mo, il en reste %2")
                    .arg(megabytes(needed), megabytes(qMax<qint64>(available, 0)));
    text += QCoreApplication::translate(
        "UpdateInstaller", " ; libère de la place sur ce disque, puis relance la mise à jour");
    return UpdaterError(Kind::diskFull, text);
}

namespace {

// unzip's status for a disk that filled up during the extraction.
constexpr int unzipDiskFull = 50;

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

// `spaceFolder`: for unzip, the folder a full disk is reported for.
QCoro::Task<void> run(QString path, QStringList arguments, QString spaceFolder = {}) {
    // GCC 12 mishandles temporaries inside a co_await expression: the future is named first.
    QFuture<Outcome> running =
        QtConcurrent::run([path, arguments] { return runBlocking(path, arguments, -1, false); });
    const Outcome outcome = co_await running;
    if (!outcome.started)
        throw Error(outcome.errorText);
    if (outcome.exitCode == unzipDiskFull && !spaceFolder.isEmpty())
        throw UpdaterError::diskFull(spaceFolder, -1, 0);
    if (outcome.exitCode != 0)
        throw UpdaterError::badArchive(
            QCoreApplication::translate("UpdateInstaller", "échec %1 code %2")
                .arg(path)
                .arg(outcome.exitCode));
}

// The space the extraction takes, from the archive's own listing ("N files, X bytes
// uncompressed, …"), against the space left where it goes. An archive unzip cannot list is left
// to the extraction, which says what is wrong with it.
QCoro::Task<void> checkSpaceFor(QString zipPath, QString folder) {
    QFuture<std::pair<qint64, qint64>> measuring =
        QtConcurrent::run([zipPath, folder]() -> std::pair<qint64, qint64> {
            const Outcome listing = runBlocking(QStringLiteral("/usr/bin/unzip"),
                                                {QStringLiteral("-Zt"), zipPath}, 60000, true);
            static const QRegularExpression total(QStringLiteral("(\\d+) bytes uncompressed"));
            const QRegularExpressionMatch match = total.match(QString::fromUtf8(listing.output));
            if (!listing.started || listing.exitCode != 0 || !match.hasMatch())
                return {-1, 0};
            // Each file takes whole blocks: a margin of a tenth, and one MiB for the folders.
            const qint64 size = match.captured(1).toLongLong();
            return {size + size / 10 + (1 << 20), QStorageInfo(folder).bytesAvailable()};
        });
    const auto [needed, available] = co_await measuring;
    if (needed >= 0 && available >= 0 && needed > available)
        throw UpdaterError::diskFull(folder, needed, available);
}

// How close to what had been written the space left must be for a failed write to count as a
// full disk.
constexpr qint64 diskFullMargin = qint64(1) << 20;

// A write that failed for want of space, as the file's error text tells it.
bool diskWasFull(const QString &description) {
    return description.contains(DurableFile::describeWriteError(ENOSPC)) ||
           description.contains(DurableFile::describeWriteError(EDQUOT)) ||
           description.contains(qt_error_string(ENOSPC)) ||
           description.contains(qt_error_string(EDQUOT));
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
            return e.description().isEmpty()
                       ? QCoreApplication::translate("UpdateInstaller", "Erreur")
                       : e.description();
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
        throw UpdaterError::badArchive(QCoreApplication::translate(
            "UpdateInstaller", "la nouvelle version ne démarre pas : bin/vantrove-cli --version"));
    const QStringList words =
        QString::fromUtf8(outcome.output)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString reported = words.isEmpty() ? QString() : words.last();
    if (reported != version)
        throw UpdaterError::badArchive(
            QCoreApplication::translate("UpdateInstaller",
                                        "la nouvelle version annonce « %1 » au lieu de « %2 »")
                .arg(reported.left(64), version));
}

// Starts the script in a session of its own (closing the terminal the program was started from
// does not end it), with the work folder's lock as descriptor 9: the lock is never released
// between this program and the script. `setsid -f` forks again, so that the script is nobody's
// child once setsid has exited. Blocks briefly: run on a worker.
void startDetached(const QString &scriptPath, int lockDescriptor) {
    const int handedOver = ::fcntl(lockDescriptor, F_DUPFD_CLOEXEC, 10);
    if (handedOver < 0)
        throw Error(qt_error_string(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawn_file_actions_adddup2(&actions, handedOver, 9);
    const QByteArray script = QFile::encodeName(scriptPath);
    const bool useSetsid = QFileInfo(QStringLiteral("/usr/bin/setsid")).isExecutable();
    std::vector<char *> argv;
    if (useSetsid) {
        argv.push_back(const_cast<char *>("/usr/bin/setsid"));
        argv.push_back(const_cast<char *>("-f"));
    }
    argv.push_back(const_cast<char *>("/bin/bash"));
    argv.push_back(const_cast<char *>(script.constData()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!useSetsid)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(handedOver);
    if (started != 0)
        throw Error(
            QCoreApplication::translate("UpdateInstaller", "Impossible de lancer /bin/bash : %1")
                .arg(qt_error_string(started)));
    if (useSetsid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw Error(QCoreApplication::translate("UpdateInstaller",
                                                    "Impossible de lancer /bin/bash (setsid)"));
    }
}

// Everything between the work folder's creation and the start of the script: any failure
// leaves the work folder to the caller, who removes it.
// Everything by value: a coroutine's reference parameters may outlive what they refer to.
QCoro::Task<void> prepareAndStart(Manifest manifest, InstallTarget target, UpdateOptions options,
                                  QString running, QString workDir,
                                  std::shared_ptr<WorkFolderLock> lock) {
    const QString zipPath = workDir + QStringLiteral("/update.zip");
    Http::DownloadOptions download;
    download.filePath = zipPath;
    download.cancel = options.cancel;
    download.idleTimeoutSeconds = options.idleTimeoutSeconds;
    download.maxBytes = maxArchiveBytes;
    // What reached the disk, for telling a full disk from another write failure.
    auto written = std::make_shared<qint64>(0);
    download.onProgress = [onProgress = options.onProgress, written](qint64 received,
                                                                     qint64 total) {
        *written = qMax(*written, received);
        if (onProgress)
            onProgress(total > 0 ? qMin(1.0, double(received) / double(total)) : -1.0);
    };
    const QUrl url(manifest.url, QUrl::StrictMode);
    std::optional<Http::FileDownload> downloaded;
    std::optional<QString> failedWrite;
    std::exception_ptr writeFailure;
    try {
        QCoro::Task<Http::FileDownload> downloading = Http::downloadToFile(url, download);
        downloaded = co_await std::move(downloading);
    } catch (const Http::TransportError &) {
        throw;
    } catch (const Http::Cancelled &) {
        throw;
    } catch (const Http::TooLarge &) {
        throw;
    } catch (const Error &e) {
        failedWrite = e.description();
        writeFailure = std::current_exception();
    }
    if (failedWrite) {
        // The write's own text rarely says why (a buffered write reports "Unknown error"): once
        // the partial archive is gone, a disk that holds little more than what had been written
        // was full.
        const QString folder = QFileInfo(workDir).path();
        const qint64 received = *written;
        QFuture<qint64> measuring =
            QtConcurrent::run([folder] { return QStorageInfo(folder).bytesAvailable(); });
        const qint64 available = co_await measuring;
        if (diskWasFull(*failedWrite) ||
            (available >= 0 && available <= received + diskFullMargin))
            throw UpdaterError::diskFull(folder, -1, 0);
        std::rethrow_exception(writeFailure);
    }
    const Http::FileDownload archive = *downloaded;

    // The checksum tells a damaged download; the signature, that the release is ours. Both are
    // settled before anything of the archive is opened.
    if (!manifest.sha256 || manifest.sha256->isEmpty() ||
        !sameHex(QString::fromLatin1(archive.sha256), *manifest.sha256))
        throw UpdaterError::checksum();
    verifyRelease(manifest.version, archive.sha256, manifest.signature, releasePublicKey());
    throwIfCancelled(options);

    const QString outDir = workDir + QStringLiteral("/out");
    const QString installDir = QFileInfo(workDir).path();
    QCoro::Task<void> measuring = checkSpaceFor(zipPath, installDir);
    co_await std::move(measuring);
    const QStringList unzipArguments = {QStringLiteral("-q"), QStringLiteral("-o"), zipPath,
                                        QStringLiteral("-d"), outDir};
    const QString unzip = QStringLiteral("/usr/bin/unzip");
    QCoro::Task<void> extracting = run(unzip, unzipArguments, installDir);
    co_await std::move(extracting);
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
    // The install keeps its name and place, whatever the archive calls its bundle.
    plan.running = running;
    plan.workDir = workDir;
    plan.logPath = swapLogPath();
    plan.version = manifest.version;
    plan.processId = target.processId > 0 ? target.processId : QCoreApplication::applicationPid();

    const QString scriptPath = workDir + QStringLiteral("/swap.sh");
    const QByteArray script = swapScript(plan).toUtf8();
    QFuture<QString> writing = onWorker([scriptPath, script] {
        if (const std::optional<QString> failed = DurableFile::replace(scriptPath, script))
            throw Error(
                QCoreApplication::translate("UpdateInstaller", "Écriture de %1 impossible (%2)")
                    .arg(scriptPath, *failed));
    });
    const QString writeError = co_await writing;
    if (!writeError.isEmpty())
        throw Error(writeError);
    throwIfCancelled(options);

    // From here on the install belongs to the script.
    QFuture<QString> starting =
        onWorker([scriptPath, lock] { startDetached(scriptPath, lock->descriptor()); });
    const QString startError = co_await starting;
    if (!startError.isEmpty())
        throw Error(startError);
    if (target.quit)
        target.quit();
}

} // namespace

InstallTarget currentInstallTarget() {
    InstallTarget target;
    const QString programFolder = QCoreApplication::applicationDirPath();
    target.runningBundlePath = bundleOf(programFolder);
    target.kind = installKindOf(programFolder);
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
    // A packaged install belongs to the package manager: replacing it would leave the
    // package's files and records at odds.
    if (target.kind == InstallKind::packageManager)
        throw UpdaterError::packageManaged();
    // The swap replaces the running bundle: without one there is nothing it may safely point
    // at, so nothing is downloaded.
    if (!target.runningBundlePath)
        throw UpdaterError::notInBundle();
    const QString running = QDir::cleanPath(*target.runningBundlePath);

    const QUrl url(manifest.url, QUrl::StrictMode);
    if (manifest.url.isEmpty() || !url.isValid() || url.isRelative())
        throw UpdaterError::badURL();
    if (!plainVersion(manifest.version))
        throw UpdaterError::badArchive(
            QCoreApplication::translate("UpdateInstaller", "numéro de version invalide"));
    throwIfCancelled(options);

    // Beside the installed bundle, on its file system: the swap is then one exchange (or two
    // renames), never a copy. Hidden, so that it does not show among the user's applications
    // meanwhile.
    const QString workDir = QFileInfo(running).path() + QStringLiteral("/.vantrove-update-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Locked as soon as it exists: a later start of another window then leaves it alone.
    auto lock = std::make_shared<std::unique_ptr<WorkFolderLock>>();
    QFuture<QString> making = onWorker([workDir, lock] {
        if (::mkdir(QFile::encodeName(workDir).constData(), 0700) != 0)
            throw Error(QCoreApplication::translate(
                            "UpdateInstaller",
                            "Impossible de créer le dossier de travail %1 (%2) : le "
                            "dossier de l'installation doit être modifiable et avoir "
                            "de la place")
                            .arg(workDir, DurableFile::describeWriteError(errno)));
        *lock = WorkFolderLock::takeShared(workDir);
        if (!*lock)
            throw Error(QCoreApplication::translate(
                            "UpdateInstaller", "Impossible de verrouiller le dossier de travail %1")
                            .arg(workDir));
    });
    const QString made = co_await making;
    if (!made.isEmpty()) {
        QFuture<QString> removing = onWorker([workDir] { QDir(workDir).removeRecursively(); });
        co_await removing;
        throw Error(made);
    }
    const std::shared_ptr<WorkFolderLock> held = std::move(*lock);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> preparing =
            prepareAndStart(manifest, target, options, running, workDir, held);
        co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failed attempt leaves nothing behind (a handler cannot suspend: the removal is here),
    // the lock held until the folder is gone.
    QFuture<QString> removing = onWorker([workDir, held] { QDir(workDir).removeRecursively(); });
    co_await removing;
    std::rethrow_exception(failure);
}

} // namespace Updater
