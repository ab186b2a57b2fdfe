#include "loopbackpeer.h"

#include <QFile>
#include <QList>
#include <QtEndian>
#include <unistd.h>

namespace {

// Far more sockets than a desktop holds; past it the peer is not looked for any further.
constexpr qint64 tableLimit = 16 * 1024 * 1024;

// An IPv4 end as the table writes it: the address's bytes in memory order as one hexadecimal
// number of the machine's byte order, a colon, the port.
QByteArray tableEnd(const QHostAddress &address, quint16 port) {
    const quint32 inMemory = qToBigEndian(address.toIPv4Address());
    return QByteArray::number(inMemory, 16).rightJustified(8, '0').toUpper() + ':' +
           QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

} // namespace

namespace LoopbackPeer {

Owner ownerOf(const QHostAddress &client, quint16 clientPort, const QHostAddress &server,
              quint16 serverPort) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return Owner::unknowable;
    // The client's own socket: its end is the client's, its peer the server's.
    const QByteArray clientEnd = tableEnd(client, clientPort);
    const QByteArray serverEnd = tableEnd(server, serverPort);
    qint64 read = 0;
    while (read < tableLimit) {
        const QByteArray line = table.readLine(4096);
        if (line.isEmpty())
            break;
        read += line.size();
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode …
        if (fields.size() < 10 || fields.at(1) != clientEnd || fields.at(2) != serverEnd)
            continue;
        // A socket its program has closed (inode 0, and in TIME_WAIT, 06) has no owner any
        // more: the table shows root for it.
        if (fields.at(3) == "06" || fields.at(9) == "0")
            return Owner::someoneElse;
        bool ok = false;
        const uint uid = fields.at(7).toUInt(&ok);
        return ok && uid == uint(geteuid()) ? Owner::thisUser : Owner::someoneElse;
    }
    return Owner::someoneElse;
}

} // namespace LoopbackPeer
