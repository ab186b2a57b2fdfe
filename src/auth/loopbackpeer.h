#pragma once

#include <QHostAddress>

// Who is at the other end of a connection accepted on 127.0.0.1: the user owning the client's
// socket, as the kernel's table of TCP sockets (/proc/net/tcp) says. Any local user can connect
// to a loopback port; only this user's programs (the browser) are let into the sign-in.
namespace LoopbackPeer {

enum class Owner {
    thisUser,
    // Another user's socket, or one the table cannot vouch for: gone, or closed by its program
    // (an orphan, which the table shows as root's).
    someoneElse,
    // There is no table to read here (no /proc): nobody can be told apart.
    unknowable,
};

// The owner of the client's socket of a connection between these two ends (taken when it was
// accepted: a closed socket no longer knows them).
[[nodiscard]] Owner ownerOf(const QHostAddress &client, quint16 clientPort,
                            const QHostAddress &server, quint16 serverPort);

} // namespace LoopbackPeer
