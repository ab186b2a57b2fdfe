"""A client of the loopback receiver that no browser would be, run as its own process.

  empty PORT            connects and closes without a byte
  send PORT TEXT        sends TEXT (with \\r and \\n written as such) and prints the answer
  flood PORT BYTES      sends a request line of BYTES bytes that never ends; prints how many
                        bytes went out before the receiver stopped taking them
  idle PORT COUNT       opens COUNT connections, says "ready", keeps them open until its
                        standard input closes, then says how many the receiver had closed
"""
import socket
import sys


def connect(port):
    return socket.create_connection(("127.0.0.1", port), timeout=15)


def answer(sock):
    chunks = []
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
    except OSError:
        pass
    return b"".join(chunks)


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "empty":
        connect(port).close()
    elif mode == "send":
        sock = connect(port)
        sock.sendall(sys.argv[3].replace("\\r", "\r").replace("\\n", "\n").encode("utf-8", "surrogateescape"))
        sys.stdout.buffer.write(answer(sock))
    elif mode == "flood":
        total = int(sys.argv[3])
        sock = connect(port)
        sock.settimeout(5)
        sent = 0
        block = b"GET /?state=" + b"a" * 65536
        try:
            while sent < total:
                sent += sock.send(block[: min(len(block), total - sent)])
                block = b"a" * 65536
        except OSError:
            pass
        print("sent", sent)
    elif mode == "idle":
        count = int(sys.argv[3])
        socks = [connect(port) for _ in range(count)]
        print("ready", flush=True)
        sys.stdin.read()
        closed = 0
        for sock in socks:
            sock.setblocking(False)
            try:
                closed += sock.recv(1) == b""
            except BlockingIOError:
                pass
            except OSError:
                closed += 1
        print("closed", closed, flush=True)


main()
