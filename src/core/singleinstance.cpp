#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "durablefile.h"
#include "fileurl.h"
#include "regularfile.h"
#include "utf8.h"

#include <QSysInfo>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Bounds on what a connection may send and how long it may take.
constexpr qint64 maxMessageBytes = 1 << 20;
constexpr int maxFiles = 1000;
constexpr int maxConnections = 8;
constexpr int connectionTimeLimitMs = 5000;
// A later start retries while the running one is still starting (locked, not yet listening),
// for this long in all.
constexpr int handOverTimeLimitMs = 5000;
constexpr int handOverRetryMs = 200;

const QByteArray accepted = QByteArrayLiteral("ok\n");

// What sockaddr_un holds, less the closing zero.
constexpr qsizetype maxSocketPathBytes = sizeof(sockaddr_un{}.sun_path) - 1;

const QByteArray shortFolderPrefix = QByteArrayLiteral("/tmp/vantrove-");

// A folder for the socket that only this user can enter: a directory (not a link), owned by
// this user, closed to group and others, at a short place under /tmp.
bool isOwnShortFolder(const QByteArray &folder) {
    if (!folder.startsWith(shortFolderPrefix) || folder.indexOf('/', 1 + shortFolderPrefix.size() - 1) != -1 ||
        folder.size() + 8 > maxSocketPathBytes)
        return false;
    struct stat status {};
    return ::lstat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

QByteArray socketInFolder(const QByteArray &folder) {
    return folder + "/socket";
}

// True when an instance listens at `path` (waits a fifth of a second at most).
bool answers(const QString &path) {
    if (path.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(200);
    probe.abort();
    return connected;
}

QString describeServerError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return QCoreApplication::translate("SingleInstance", "accès refusé");
    case QAbstractSocket::AddressInUseError:
        return QCoreApplication::translate("SingleInstance", "adresse déjà prise");
    case QAbstractSocket::SocketResourceError:
        return QCoreApplication::translate("SingleInstance", "ressources du système épuisées");
    default:
        return QCoreApplication::translate("SingleInstance", "erreur du socket local");
    }
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, const QString &runtimeFolder,
                               QObject *parent)
    : QObject(parent) {
    const QString folder = QDir(dataFolder).absolutePath();
    m_dataFolder = folder;
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
    // Never stale by age: a lock is taken over only when its owner is gone.
    m_lock->setStaleLockTime(0);
    // A history is known by its folder; socket paths are short (about 100 bytes at most).
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    if (runtimeFolder.isEmpty())
        return;
    const QString name = QStringLiteral("/vantrove-") + QString::fromLatin1(key);
    m_preferredPath = runtimeFolder + name + QStringLiteral(".socket");
    if (QFile::encodeName(m_preferredPath).size() > maxSocketPathBytes)
        m_recordPath = runtimeFolder + name + QStringLiteral(".folder");
    else
        m_socketPath = m_preferredPath;
}

bool SingleInstance::isHeld(const QString &dataFolder) {
    QLockFile lock(QDir(dataFolder).absolutePath() + QStringLiteral("/instance.lock"));
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    // A lock taken on another machine (a home shared over the network) cannot be checked.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString SingleInstance::listeningPath(QString &why) {
    if (m_recordPath.isEmpty())
        return m_socketPath;
    // The folder recorded by an earlier run, when it is still this user's own; else a new one.
    RegularFile record(QFile::encodeName(m_recordPath));
    QByteArray folder = record.readAll(4096).value_or(QByteArray()).trimmed();
    if (!isOwnShortFolder(folder)) {
        QByteArray made = shortFolderPrefix + "XXXXXX";
        if (!::mkdtemp(made.data())) {
            why = DurableFile::describeWriteError(errno);
            return {};
        }
        folder = made;
        if (const auto failure = DurableFile::replace(m_recordPath, folder + '\n')) {
            ::rmdir(folder.constData());
            why = *failure;
            return {};
        }
    }
    return QFile::decodeName(socketInFolder(folder));
}

QString SingleInstance::connectingPath() const {
    if (m_recordPath.isEmpty())
        return m_socketPath;
    RegularFile record(QFile::encodeName(m_recordPath));
    const QByteArray folder = record.readAll(4096).value_or(QByteArray()).trimmed();
    // A folder another user could have made or opened is never trusted with the files.
    if (!isOwnShortFolder(folder))
        return {};
    return QFile::decodeName(socketInFolder(folder));
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

bool SingleInstance::tryBecomePrimary() {
    // The lock lives in the history's folder, which a first start makes.
    QDir().mkpath(m_dataFolder);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
        // No lock can be made here: unless an instance answers, this one opens, and says that
        // nothing it does will be kept.
        if (answers(m_recordPath.isEmpty() ? m_socketPath : connectingPath()))
            return false;
        m_failure =
            QCoreApplication::translate("SingleInstance",
                                        "Le dossier de l'historique %1 n'accepte pas d'écriture : "
                                        "rien de ce que tu fais ici ne sera enregistré. Rends-le "
                                        "accessible en écriture, puis relance Vantrove.")
                .arg(m_dataFolder);
    }
    if (m_preferredPath.isEmpty())
        return true;
    QString why;
    const QString path = listeningPath(why);
    auto tellFailure = [this](const QString &why) {
        if (!m_failure.isEmpty())
            return; // nothing will be saved: that says more
        m_failure = QCoreApplication::translate(
                        "SingleInstance",
                        "Vantrove ne peut pas écouter les lancements suivants (%1) : un "
                        "fichier ouvert depuis le bureau ou la ligne de commande n'arrivera "
                        "pas dans cette fenêtre. Vérifie le dossier %2, puis relance "
                        "Vantrove.")
                        .arg(why, QFileInfo(m_preferredPath).absolutePath());
    };
    if (path.isEmpty()) {
        tellFailure(why);
        return true;
    }
    m_socketPath = path;
    // The lock is ours: a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(m_socketPath);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(maxConnections);
    if (!server->listen(m_socketPath)) {
        // Still the one instance, but later starts cannot reach it: said, never hidden.
        tellFailure(describeServerError(server->serverError()));
        delete server;
        return true;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *connection = m_server->nextPendingConnection())
            serve(connection);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket *connection) {
    if (m_connections >= maxConnections) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    ++m_connections;
    auto *timer = new QTimer(connection);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, connection, &QLocalSocket::abort);
    timer->start(connectionTimeLimitMs);
    connect(connection, &QLocalSocket::disconnected, this, [this, connection] {
        --m_connections;
        connection->deleteLater();
    });
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
        if (!connection->canReadLine()) {
            if (connection->bytesAvailable() > maxMessageBytes)
                connection->abort();
            return;
        }
        const QByteArray line = connection->readLine(maxMessageBytes + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        const QJsonValue rowValue = document.object().value(QStringLiteral("row"));
        if (document.isObject() && !rowValue.isUndefined()) {
            const std::optional<BuildItem> row = BuildItem::fromJson(rowValue);
            if (!row) {
                connection->abort();
                return;
            }
            connection->write(accepted);
            connection->disconnectFromServer();
            Q_EMIT rowReceived(*row);
            return;
        }
        const QJsonArray array = document.object().value(QStringLiteral("files")).toArray();
        if (!document.isObject() || array.size() > maxFiles) {
            connection->abort();
            return;
        }
        QList<QUrl> files;
        for (const QJsonValue &value : array) {
            const QUrl url(value.toString(), QUrl::StrictMode);
            if (url.isValid())
                files.append(url);
        }
        // Answered before acting, so that the later start can end at once.
        connection->write(accepted);
        connection->disconnectFromServer();
        Q_EMIT activationRequested();
        if (!files.isEmpty())
            Q_EMIT filesReceived(files);
    });
}

void SingleInstance::handOver(const QList<QUrl> &files) {
    // Any number of files, in messages within the bounds the running instance takes. They are
    // sent last first: each message is taken in above the ones before it, so that the window
    // shows the files in the order given.
    QList<QByteArray> messages;
    QJsonArray array;
    qint64 size = 0;
    auto close = [&messages, &array, &size] {
        QByteArray message =
            QJsonDocument(QJsonObject{{QStringLiteral("files"), array}}).toJson(
                QJsonDocument::Compact);
        message.append('\n');
        messages.prepend(message);
        array = {};
        size = 0;
    };
    for (const QUrl &url : files) {
        const QString encoded = url.toString(QUrl::FullyEncoded);
        // A name is at most a few KiB: half the bound leaves room for the rest of the message.
        if (!array.isEmpty() &&
            (array.size() >= maxFiles || size + encoded.size() + 4 > maxMessageBytes / 2))
            close();
        array.append(encoded);
        size += encoded.size() + 4;
    }
    if (!array.isEmpty() || messages.isEmpty())
        close();
    startHandOver(messages);
}

void SingleInstance::handOverRow(const BuildItem &row) {
    QByteArray message =
        QJsonDocument(QJsonObject{{QStringLiteral("row"), row.toJson()}}).toJson(
            QJsonDocument::Compact);
    message.append('\n');
    startHandOver({message});
}

void SingleInstance::startHandOver(const QList<QByteArray> &messages) {
    m_messages = messages;
    const bool tooLong = std::any_of(messages.cbegin(), messages.cend(), [](const QByteArray &m) {
        return m.size() > maxMessageBytes;
    });
    if (m_preferredPath.isEmpty() || tooLong) {
        QTimer::singleShot(0, this, [this] { Q_EMIT handOverFinished(false); });
        return;
    }
    m_handOverDeadline = QDeadlineTimer(handOverTimeLimitMs);
    attemptHandOver(m_messages.takeFirst());
}

void SingleInstance::attemptHandOver(const QByteArray &message) {
    auto *socket = new QLocalSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto settled = std::make_shared<bool>(false);
    auto retryOrFail = [this, socket, message, settled] {
        if (*settled)
            return;
        *settled = true;
        socket->abort();
        socket->deleteLater();
        if (m_handOverDeadline.remainingTime() > handOverRetryMs)
            QTimer::singleShot(handOverRetryMs, this,
                               [this, message] { attemptHandOver(message); });
        else
            Q_EMIT handOverFinished(false);
    };
    connect(timer, &QTimer::timeout, this, retryOrFail);
    connect(socket, &QLocalSocket::errorOccurred, this,
            [retryOrFail](QLocalSocket::LocalSocketError error) {
                // The answer may be followed by the other side closing: that is no failure.
                if (error != QLocalSocket::PeerClosedError)
                    retryOrFail();
            });
    connect(socket, &QLocalSocket::connected, this, [socket, message] { socket->write(message); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, settled, retryOrFail] {
        if (socket->bytesAvailable() < accepted.size())
            return;
        if (socket->read(accepted.size()) != accepted) {
            retryOrFail();
            return;
        }
        *settled = true;
        socket->disconnectFromServer();
        socket->deleteLater();
        if (!m_messages.isEmpty()) {
            // Each message in its own connection, within the same time limit.
            attemptHandOver(m_messages.takeFirst());
            return;
        }
        Q_EMIT handOverFinished(true);
    });
    timer->start(std::max<qint64>(m_handOverDeadline.remainingTime(), 1));
    // A recorded path is read again at each attempt: the running instance may be making it.
    const QString path = m_recordPath.isEmpty() ? m_socketPath : connectingPath();
    m_socketPath = path;
    socket->connectToServer(path);
}

QList<QUrl> SingleInstance::filesFromArguments(const QList<QByteArray> &arguments,
                                               const QByteArray &folder) {
    QList<QUrl> files;
    for (const QByteArray &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (argument.startsWith("file:")) {
            files.append(QUrl(QString::fromUtf8(argument), QUrl::StrictMode));
            continue;
        }
        // A desktop entry's %F passes paths; an address given by hand is passed on as such and
        // refused by the intake.
        const std::optional<QString> text = strictUtf8(argument);
        if (text) {
            const QUrl asUrl(*text, QUrl::StrictMode);
            struct stat status {};
            if (asUrl.isValid() && asUrl.scheme().size() > 1 &&
                ::stat(argument.constData(), &status) != 0) {
                files.append(asUrl);
                continue;
            }
        }
        // The name as the bytes the file system knows, UTF-8 or not: the address keeps them
        // percent-encoded, and the intake opens the file by those bytes.
        files.append(fileUrlOfArgument(argument, folder));
    }
    return files;
}
