#include "loopbackauthreceiver.h"
#include "pending.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString state = QStringLiteral("St4te-of_this.sign~in");

// The answer to the callback, spelled out independently of the receiver's own code.
QByteArray expectedSignedIn() {
    const QByteArray page =
        "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
        "<title>Vantrove connect\xc3\xa9</title></head>\n"
        "<body style=\"font-family:-apple-system,system-ui;text-align:center;padding-top:64px;"
        "color:#1d1d1f\">\n"
        "<h2>\xe2\x9c\x85 Vantrove connect\xc3\xa9</h2><p>Tu peux fermer cet onglet et "
        "revenir \xc3\xa0 l'app.</p>\n"
        "</body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

// The status line, and whether the Content-Length matches the page that came.
struct Answer {
    QByteArray status;
    QString page;
    bool lengthMatches = false;
};

Answer parse(const QByteArray &bytes) {
    Answer answer;
    const qsizetype headersEnd = bytes.indexOf("\r\n\r\n");
    if (headersEnd < 0)
        return answer;
    answer.status = bytes.left(bytes.indexOf("\r\n"));
    const QByteArray body = bytes.mid(headersEnd + 4);
    answer.page = QString::fromUtf8(body);
    const QByteArray marker = "Content-Length: ";
    const qsizetype at = bytes.indexOf(marker);
    if (at >= 0 && at < headersEnd) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        answer.lengthMatches = bytes.mid(at + marker.size(), end - at - marker.size()).toLongLong() ==
                               body.size();
    }
    return answer;
}

std::unique_ptr<QTcpSocket> sendRaw(quint16 port, const QByteArray &bytes) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    if (!bytes.isEmpty()) {
        socket->write(bytes);
        socket->flush();
    }
    return socket;
}

QByteArray callbackRequest(const QByteArray &query) {
    return "GET /?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

// A client in a process of its own, optionally as the user nobody: curl, or the raw client.
class Client {
public:
    Client(QStringList command, bool asOtherUser) {
        if (asOtherUser) {
            command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")} +
                      command;
            command.prepend(QStringLiteral("setpriv"));
        }
        const QString program = command.takeFirst();
        m_process.start(program, command);
    }

    static Client raw(const QStringList &arguments, bool asOtherUser) {
        QFile script(QStringLiteral(VANTROVE_RAWCLIENT));
        script.open(QIODevice::ReadOnly);
        // The script's text goes on the command line: the other user may not read this tree.
        const QStringList command = QStringList{QStringLiteral("/usr/bin/python3"),
                                                QStringLiteral("-c"),
                                                QString::fromUtf8(script.readAll())} +
                                    arguments;
        return Client(command, asOtherUser);
    }

    Client(Client &&) = delete;

    bool finished(int ms = 30000) {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    QByteArray output() { return m_process.readAllStandardOutput(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

QStringList curl(quint16 port, const QString &target) {
    return {QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("-i"),
            QStringLiteral("--max-time"), QStringLiteral("10"),
            QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target)};
}

} // namespace

class TestLoopbackAuthReceiver : public QObject {
    Q_OBJECT

private:
    static quint16 startReceiver(LoopbackAuthReceiver &receiver) {
        auto started = startTask(receiver.start());
        if (!QTest::qWaitFor([&] { return started->done; }, 5000) || !started->value)
            return 0;
        return *started->value;
    }

    // The real callback, by a browser of this user, gets the page and ends the wait.
    static void realCallbackSucceeds(quint16 port,
                                     const std::shared_ptr<Pending<LoopbackAuthReceiver::Callback>>
                                         &redirect) {
        auto browser = sendRaw(port, callbackRequest("state=" + state.toUtf8() + "&code=4/0Ab"));
        QVERIFY(browser);
        QTRY_VERIFY(redirect->done);
        QCOMPARE(redirect->error, QString());
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->code, QStringLiteral("4/0Ab"));
        QCOMPARE(redirect->value->error, QString());
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedSignedIn());
    }

private Q_SLOTS:
    void callbackEndsTheWait_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");

        const QByteArray s = state.toUtf8();
        QTest::newRow("code") << callbackRequest("state=" + s + "&code=c&scope=email")
                              << QStringLiteral("c") << QString();
        QTest::newRow("bare line feeds")
            << QByteArray("GET /?code=x&state=" + s + " HTTP/1.1\nHost: 127.0.0.1\n\n")
            << QStringLiteral("x") << QString();
        QTest::newRow("several spaces, blank lines first")
            << QByteArray("\r\n\r\nGET    /?state=" + s + "&code=y   HTTP/1.1\r\n\r\n")
            << QStringLiteral("y") << QString();
        QTest::newRow("percent-decoded, plus kept")
            << callbackRequest("state=" + s + "&code=a%2Fb+c") << QStringLiteral("a/b+c")
            << QString();
        QTest::newRow("first state counts")
            << callbackRequest("state=" + s + "&state=other&code=c") << QStringLiteral("c")
            << QString();
        QTest::newRow("refused consent")
            << callbackRequest("error=access_denied&state=" + s) << QString()
            << QStringLiteral("access_denied");
        QTest::newRow("error wins over a code")
            << callbackRequest("code=c&error=invalid_scope&state=" + s) << QString()
            << QStringLiteral("invalid_scope");
    }

    void callbackEndsTheWait() {
        QFETCH(QByteArray, request);
        QFETCH(QString, code);
        QFETCH(QString, error);

        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, request);
        QVERIFY(browser);
        QTRY_VERIFY(redirect->done);
        QVERIFY2(redirect->value, qPrintable(redirect->error));
        QCOMPARE(redirect->value->code, code);
        QCOMPARE(redirect->value->error, error);

        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        const QByteArray bytes = browser->readAll();
        if (error.isEmpty()) {
            QCOMPARE(bytes, expectedSignedIn());
        } else {
            // Never "connecté" after a refusal: the page says in French that it failed.
            const Answer answer = parse(bytes);
            QCOMPARE(answer.status, QByteArray("HTTP/1.1 200 OK"));
            QVERIFY(answer.lengthMatches);
            QVERIFY(answer.page.contains(QStringLiteral("Vantrove n'est pas connecté")));
            QVERIFY(answer.page.contains(error));
            QVERIFY(!answer.page.contains(QStringLiteral("Vantrove connecté")));
        }
        receiver.stop();
    }

    // However the browser's bytes are split into segments, the request is read whole.
    void callbackInOneByteWrites() {
        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, {});
        QVERIFY(browser);
        browser->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QByteArray request = callbackRequest("state=" + state.toUtf8() + "&code=c%C3%A9");
        for (qsizetype k = 0; k < request.size() && !redirect->done; ++k) {
            browser->write(request.mid(k, 1));
            QVERIFY(browser->waitForBytesWritten(2000));
            QTest::qWait(1);
        }
        QTRY_VERIFY(redirect->done);
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->code, QStringLiteral("cé"));
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedSignedIn());
    }

    // Whatever else reaches the port is answered 400, or closed when it says nothing, and the
    // sign-in goes on: the real callback after it still succeeds.
    void otherRequestsChangeNothing_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("answered"); // with a 400 page

        const QByteArray s = state.toUtf8();
        QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("wrong state") << callbackRequest("state=" + s.chopped(1) + "X&code=c")
                                     << true;
        QTest::newRow("wrong state, refused")
            << callbackRequest("state=nope&error=access_denied") << true;
        QTest::newRow("no state") << callbackRequest("code=c") << true;
        QTest::newRow("state twice, first wrong")
            << callbackRequest("state=x&state=" + s + "&code=c") << true;
        QTest::newRow("right state, no code nor error")
            << callbackRequest("state=" + s + "&code=&error=") << true;
        QTest::newRow("not a GET") << QByteArray("POST /?state=" + s + "&code=c HTTP/1.1\r\n\r\n")
                                   << true;
        QTest::newRow("target not a path")
            << QByteArray("GET @evil/?state=" + s + "&code=c HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("one word") << QByteArray("GET\r\n\r\n") << true;
        QTest::newRow("junk line") << QByteArray("\x16\x03\x01\xff junk\r\n\r\n") << true;
        QTest::newRow("not UTF-8") << QByteArray("GET /?state=\xff HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("target does not parse") << QByteArray("GET /%zz HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("line longer than the bound")
            << "GET /?state=" + s + "&code=" + QByteArray(70000, 'a') + " HTTP/1.1\r\n\r\n"
            << true;
        QTest::newRow("empty connection") << QByteArray() << false;
    }

    void otherRequestsChangeNothing() {
        QFETCH(QByteArray, request);
        QFETCH(bool, answered);

        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto other = sendRaw(port, request);
        QVERIFY(other);
        if (!answered)
            other->disconnectFromHost();
        QTRY_COMPARE(other->state(), QAbstractSocket::UnconnectedState);
        if (answered) {
            const Answer answer = parse(other->readAll());
            QCOMPARE(answer.status, QByteArray("HTTP/1.1 400 Bad Request"));
            QVERIFY(answer.lengthMatches);
            QVERIFY(answer.page.contains(QStringLiteral("Requête inconnue")));
        }
        QVERIFY(!redirect->done);
        realCallbackSucceeds(port, redirect);
        receiver.stop();
    }

    // An outside check, with other programs than ours: curl and raw sockets, as another local
    // user when the test can be one (root starts them as nobody). Each of them, one after the
    // other on one receiver, leaves the sign-in waiting; the real callback, by this user, then
    // succeeds. Another user is refused even with the right state.
    void outsideClientsCannotEndTheSignIn_data() {
        QTest::addColumn<bool>("asOtherUser");
        QTest::newRow("this user") << false;
        QTest::newRow("another user") << true;
    }

    void outsideClientsCannotEndTheSignIn() {
        QFETCH(bool, asOtherUser);
        if (asOtherUser && geteuid() != 0)
            QSKIP("another user's clients need root to start them as nobody");

        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        const QString p = QString::number(port);
        auto redirect = startTask(receiver.waitForRedirect());

        const auto rawRun = [&](const QStringList &arguments) {
            Client client = Client::raw(arguments, asOtherUser);
            const bool ended = client.finished();
            return ended ? client.output() : QByteArray("still running");
        };

        QCOMPARE(rawRun({QStringLiteral("empty"), p}), QByteArray());
        QVERIFY(!redirect->done);

        const Answer junk =
            parse(rawRun({QStringLiteral("send"), p, QStringLiteral("HELO junk\\r\\n\\r\\n")}));
        QCOMPARE(junk.status, QByteArray("HTTP/1.1 400 Bad Request"));
        QVERIFY(!redirect->done);

        // 100 MB of a line that never ends: cut at the bound, not read whole.
        const QByteArray flood =
            rawRun({QStringLiteral("flood"), p, QString::number(100 * 1000 * 1000)});
        QVERIFY2(flood.startsWith("sent "), flood.constData());
        QVERIFY2(flood.mid(5).trimmed().toLongLong() < 50 * 1000 * 1000, flood.constData());
        QVERIFY(!redirect->done);

        QStringList targets{QStringLiteral("/favicon.ico"),
                            QStringLiteral("/?state=%1x&code=c").arg(state),
                            QStringLiteral("/?state=wrong&error=access_denied")};
        // The state can be read on xdg-open's command line: another user who knows it is
        // refused all the same.
        if (asOtherUser)
            targets << QStringLiteral("/?state=%1&code=4/forged").arg(state)
                    << QStringLiteral("/?state=%1&error=access_denied").arg(state);
        for (const QString &target : targets) {
            Client client(curl(port, target), asOtherUser);
            QVERIFY(client.finished());
            const Answer answer = parse(client.output());
            QCOMPARE(answer.status, QByteArray("HTTP/1.1 400 Bad Request"));
            QVERIFY(answer.page.contains(QStringLiteral("Requête inconnue")));
            QVERIFY(!redirect->done);
        }

        // 300 idle connections held open: the real callback still gets through at once.
        Client idle = Client::raw({QStringLiteral("idle"), p, QStringLiteral("300")}, asOtherUser);
        QTRY_VERIFY_WITH_TIMEOUT(idle.process().canReadLine(), 20000);
        QCOMPARE(idle.process().readLine(), QByteArray("ready\n"));
        QVERIFY(!redirect->done);
        Client browser(curl(port, QStringLiteral("/?state=%1&code=4/0Ab").arg(state)), false);
        QVERIFY(browser.finished(5000));
        QCOMPARE(browser.process().exitCode(), 0);
        QCOMPARE(browser.output(), expectedSignedIn());
        QTRY_VERIFY(redirect->done);
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->code, QStringLiteral("4/0Ab"));

        // Only a bounded number of the idle ones were kept open; the others were closed.
        idle.process().closeWriteChannel();
        QVERIFY(idle.finished());
        const QByteArray closed = idle.output().trimmed();
        QVERIFY2(closed.startsWith("closed "), closed.constData());
        QVERIFY2(closed.mid(7).toInt() >= 300 - LoopbackAuthReceiver::Bounds{}.connections,
                 closed.constData());
        receiver.stop();
    }

    // A connection that says nothing is closed at the bound's time; the wait goes on.
    void silentConnectionIsClosedInTime() {
        LoopbackAuthReceiver receiver(state, {.connections = 4, .requestBytes = 1024,
                                              .readTime = 300ms});
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto silent = sendRaw(port, {});
        auto halfLine = sendRaw(port, "GET /?state=");
        QVERIFY(silent && halfLine);
        QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QAbstractSocket::UnconnectedState, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(halfLine->state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(silent->readAll(), QByteArray());
        QCOMPARE(parse(halfLine->readAll()).status, QByteArray("HTTP/1.1 400 Bad Request"));
        QVERIFY(!redirect->done);
        realCallbackSucceeds(port, redirect);
    }

    // More connections than the bound: the oldest being read is closed for the newest.
    void oldestConnectionMakesRoom() {
        LoopbackAuthReceiver receiver(state, {.connections = 2, .requestBytes = 1024,
                                              .readTime = 60s});
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto first = sendRaw(port, {});
        auto second = sendRaw(port, {});
        QVERIFY(first && second);
        QTest::qWait(100);
        QCOMPARE(first->state(), QAbstractSocket::ConnectedState);
        realCallbackSucceeds(port, redirect);
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
    }

    void resultBeforeWaitIsKept() {
        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto browser = sendRaw(port, callbackRequest("state=" + state.toUtf8() + "&code=early"));
        QVERIFY(browser);
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedSignedIn());

        // A reload of the page is answered the same way and does not move the result.
        auto reload = sendRaw(port, callbackRequest("state=" + state.toUtf8() + "&code=later"));
        QVERIFY(reload);
        QTRY_COMPARE(reload->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(reload->readAll(), expectedSignedIn());

        for (int k = 0; k < 2; ++k) {
            auto redirect = startTask(receiver.waitForRedirect());
            QTRY_VERIFY(redirect->done);
            QVERIFY(redirect->value);
            QCOMPARE(redirect->value->code, QStringLiteral("early"));
        }
        receiver.stop();
    }

    // The page written just before the sign-in stops the receiver still reaches the browser.
    void pageOutlivesStop() {
        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, callbackRequest("state=" + state.toUtf8() + "&code=c"));
        QVERIFY(browser);
        QTRY_VERIFY(redirect->done);
        receiver.stop();
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedSignedIn());
    }

    void stopInAnyState() {
        {
            LoopbackAuthReceiver neverStarted(state);
            neverStarted.stop();
            neverStarted.stop();
        }
        LoopbackAuthReceiver receiver(state);
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto reading = sendRaw(port, "GET /");
        QVERIFY(reading);
        QTest::qWait(50);
        receiver.stop();
        receiver.stop();
        // The connection being read is cut, and the port no longer accepts connections.
        QTRY_COMPARE(reading->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(reading->readAll(), QByteArray());
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!late.waitForConnected(2000));
    }

    void eachReceiverHasItsOwnPort() {
        LoopbackAuthReceiver first(state);
        LoopbackAuthReceiver second(state);
        const quint16 firstPort = startReceiver(first);
        const quint16 secondPort = startReceiver(second);
        QVERIFY(firstPort != 0);
        QVERIFY(secondPort != 0);
        QVERIFY(firstPort != secondPort);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackAuthReceiver)
#include "tst_loopbackauthreceiver.moc"
