#pragma once

#include "builditem.h"

#include <QDeadlineTimer>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QJsonObject;

// One running instance per history. The first instance holds a lock file in the history's
// folder (a lock whose owner died is taken over: a crash never blocks the next start) and
// listens on a local socket in the runtime folder, named after that folder. A later start
// over the same history hands its files to it, asks it to show its window, and ends; a send
// from the command line hands it the row it leaves, so that the window shows it at once.
//
// A socket's path holds at most 107 bytes: under a runtime folder too long for that, the socket
// goes into a folder of the user's own under /tmp (made by mkdtemp, mode 0700), whose path is
// recorded in the runtime folder for later starts, which check that it is still the user's own
// and closed to others before they connect.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    SingleInstance(const QString &dataFolder, const QString &runtimeFolder,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens; false when another live instance holds the lock. True even
    // when listening failed (it is still the one instance), and when the lock cannot be made at
    // all (a history folder in read-only, where no other instance could have made it either,
    // and none answers): failure() then says so.
    [[nodiscard]] bool tryBecomePrimary();
    // What went wrong in becoming the one instance, in French, for the message line: a later
    // start will not reach it, or nothing will be saved; empty when nothing did.
    [[nodiscard]] QString failure() const { return m_failure; }

    // True when a live program holds this history's instance lock (a window is open on it).
    // Only looks: takes nothing.
    [[nodiscard]] static bool isHeld(const QString &dataFolder);

    // For a start that is not the first: sends the files (any number, in as many messages as
    // the bounds of one need) and the request to show the window to the running instance, then
    // reports handOverFinished. Returns at once; gives up after a few seconds when the running
    // instance does not answer.
    void handOver(const QList<QUrl> &files);
    // For `vantrove-cli send` while a window holds the history: sends the row as the send left
    // it, without raising the window, then reports handOverFinished.
    void handOverRow(const BuildItem &row);

    // The command line's files as addresses, from the arguments' own bytes (a name that is not
    // UTF-8 is kept as it is): paths are taken relative to folder (bytes too); "file:"
    // addresses are kept; anything else becomes an address the intake ignores.
    [[nodiscard]] static QList<QUrl> filesFromArguments(const QList<QByteArray> &arguments,
                                                        const QByteArray &folder);

Q_SIGNALS:
    // In the first instance: a later start's files, and its request to show the window.
    void filesReceived(const QList<QUrl> &files);
    void activationRequested();
    // In the first instance: a row a command-line send left, read and checked like a row of
    // the history file.
    void rowReceived(const BuildItem &row);
    // In a later start: whether the running instance took the request.
    void handOverFinished(bool delivered);

protected:
    // The socket's path as the primary listens on it, or as a later start found it recorded;
    // empty when there is none.
    [[nodiscard]] QString socketPath() const { return m_socketPath; }

private:
    // The path to listen on, made (and recorded) when the runtime folder's is too long; empty
    // with `why` set when there is none.
    QString listeningPath(QString &why);
    // The path a later start connects to; empty when there is none to trust.
    QString connectingPath() const;
    void serve(QLocalSocket *connection);
    void startHandOver(const QList<QByteArray> &messages);
    void attemptHandOver(const QByteArray &message);

    std::unique_ptr<QLockFile> m_lock;
    QString m_dataFolder;
    // The socket's path in the runtime folder, and where a replacement's path is recorded when
    // that one is too long.
    QString m_preferredPath;
    QString m_recordPath;
    QString m_socketPath;
    QString m_failure;
    QPointer<QLocalServer> m_server;
    int m_connections = 0;
    QDeadlineTimer m_handOverDeadline;
    // The messages of a hand-over still to send, after the one under way.
    QList<QByteArray> m_messages;
};
