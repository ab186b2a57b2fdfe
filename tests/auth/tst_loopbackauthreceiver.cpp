#include "loopbackauthreceiver.h"
#include "pending.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>

namespace {

// The answer a browser must get, spelled out independently of the receiver's own code.
QByteArray expectedAnswer() {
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

// A raw client playing the browser.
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

} // namespace

class TestLoopbackAuthReceiver : public QObject {
    Q_OBJECT

private:
    quint16 startReceiver(LoopbackAuthReceiver &receiver) {
        auto started = startTask(receiver.start());
        if (!QTest::qWaitFor([&] { return started->done; }, 5000) || !started->value)
            return 0;
        return *started->value;
    }

private Q_SLOTS:
    void firstRequest_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("url"); // empty when an error is expected
        QTest::addColumn<QString>("error");

        const QString noUrl;
        const QString noError;
        QTest::newRow("redirect") << QByteArray(
                                         "GET /?state=s&code=c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                  << QStringLiteral("http://127.0.0.1/?state=s&code=c") << noError;
        QTest::newRow("bare line feeds") << QByteArray("GET /?code=x HTTP/1.1\nHost: 127.0.0.1\n\n")
                                         << QStringLiteral("http://127.0.0.1/?code=x") << noError;
        QTest::newRow("several spaces") << QByteArray("GET    /cb?x=1   HTTP/1.1\r\n\r\n")
                                        << QStringLiteral("http://127.0.0.1/cb?x=1") << noError;
        QTest::newRow("empty lines before the request line")
            << QByteArray("\r\n\r\nGET /a HTTP/1.1\r\n\r\n") << QStringLiteral("http://127.0.0.1/a")
            << noError;
        // No line end ever comes: once the time is up, what came is the request line.
        QTest::newRow("any method, no version, no line end")
            << QByteArray("POST /p") << QStringLiteral("http://127.0.0.1/p") << noError;
        QTest::newRow("path without query")
            << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n")
            << QStringLiteral("http://127.0.0.1/favicon.ico") << noError;
        QTest::newRow("encoded plus kept encoded")
            << QByteArray("GET /?code=a%2Bb+c HTTP/1.1\r\n\r\n")
            << QStringLiteral("http://127.0.0.1/?code=a%2Bb+c") << noError;
        QTest::newRow("one word") << QByteArray("GET\r\nHost: x\r\n\r\n") << noUrl
                                  << QStringLiteral("Autorisation refusée ou invalide "
                                                    "(redirection illisible)");
        QTest::newRow("target does not parse")
            << QByteArray("GET /%zz HTTP/1.1\r\n\r\n") << noUrl
            << QStringLiteral("Autorisation refusée ou invalide (redirection illisible)");
        QTest::newRow("not UTF-8") << QByteArray("GET /\xff\xfe HTTP/1.1\r\n\r\n") << noUrl
                                   << QStringLiteral("Autorisation refusée ou invalide "
                                                     "(requête vide)");
        // Only the request line is read: what follows it is never looked at.
        QTest::newRow("bytes after the line not UTF-8")
            << QByteArray("GET /?state=s&code=c HTTP/1.1\r\n\xc3")
            << QStringLiteral("http://127.0.0.1/?state=s&code=c") << noError;
        QTest::newRow("cut inside a character, then silence")
            << QByteArray("GET /?state=s&code=c\xc3") << noUrl
            << QStringLiteral("Autorisation refusée ou invalide "
                              "(requête vide)");
        QTest::newRow("line longer than 64 KiB")
            << "GET /?state=" + QByteArray(70000, 'a') + " HTTP/1.1\r\n"
            << noUrl << QStringLiteral("Autorisation refusée ou invalide (redirection illisible)");
    }

    void firstRequest() {
        QFETCH(QByteArray, request);
        QFETCH(QString, url);
        QFETCH(QString, error);

        LoopbackAuthReceiver receiver;
        receiver.setReadTimeout(std::chrono::milliseconds(500));
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, request);
        QVERIFY(browser);
        QTRY_VERIFY(redirect->done);

        if (url.isEmpty()) {
            QCOMPARE(redirect->error, error);
            QVERIFY(!redirect->value);
            // Nothing is written back and the connection stays open until stop().
            QTest::qWait(100);
            QCOMPARE(browser->bytesAvailable(), 0);
            QCOMPARE(browser->state(), QAbstractSocket::ConnectedState);
            receiver.stop();
            QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(browser->readAll(), QByteArray());
        } else {
            QCOMPARE(redirect->error, QString());
            QVERIFY(redirect->value);
            QCOMPARE(redirect->value->toString(QUrl::FullyEncoded), url);
            QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(browser->readAll(), expectedAnswer());
            receiver.stop();
        }
    }

    // However the browser's bytes are split into segments, the request line is read whole.
    void requestInOneByteWrites_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("url");
        QTest::newRow("redirect")
            << QByteArray("GET /?state=s%C3%A9&code=4/0A HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            << QStringLiteral("http://127.0.0.1/?state=s%C3%A9&code=4/0A");
        QTest::newRow("blank lines first") << QByteArray("\r\n\r\nGET /a HTTP/1.1\r\n\r\n")
                                           << QStringLiteral("http://127.0.0.1/a");
        QTest::newRow("bare line feed") << QByteArray("GET /?code=x HTTP/1.1\nHost: a\n\n")
                                        << QStringLiteral("http://127.0.0.1/?code=x");
    }

    void requestInOneByteWrites() {
        QFETCH(QByteArray, request);
        QFETCH(QString, url);

        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, {});
        QVERIFY(browser);
        browser->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const qsizetype lineEnd = request.indexOf('\n', request.indexOf("GET"));
        for (qsizetype k = 0; k < request.size(); ++k) {
            // Nothing is decided before the request line has ended.
            if (k <= lineEnd)
                QVERIFY2(!redirect->done, qPrintable(QString::number(k)));
            if (browser->state() != QAbstractSocket::ConnectedState)
                break;
            browser->write(request.mid(k, 1));
            QVERIFY(browser->waitForBytesWritten(2000));
            // Lets the receiver read each byte on its own.
            QTest::qWait(2);
        }
        QTRY_VERIFY(redirect->done);
        QCOMPARE(redirect->error, QString());
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->toString(QUrl::FullyEncoded), url);
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedAnswer());
        receiver.stop();
    }

    // A browser that connects and sends nothing does not hold the sign-in forever.
    void silentConnectionTimesOut() {
        LoopbackAuthReceiver receiver;
        receiver.setReadTimeout(std::chrono::milliseconds(300));
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, {});
        QVERIFY(browser);
        QTRY_VERIFY(redirect->done);
        QCOMPARE(redirect->error,
                 QStringLiteral("Autorisation refusée ou invalide (requête vide)"));
        receiver.stop();
    }

    // A browser that closes before its line ends still made its request: what came is taken.
    void connectionClosedInsideTheLine() {
        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, "GET /?state=s&code=c");
        QVERIFY(browser);
        QVERIFY(browser->waitForBytesWritten(2000) || browser->bytesToWrite() == 0);
        browser->disconnectFromHost();
        QTRY_VERIFY(redirect->done);
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->toString(), QStringLiteral("http://127.0.0.1/?state=s&code=c"));
        receiver.stop();
    }

    void connectionClosedBeforeSending() {
        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto browser = sendRaw(port, {});
        QVERIFY(browser);
        browser->disconnectFromHost();
        QTRY_VERIFY(redirect->done);
        QCOMPARE(redirect->error,
                 QStringLiteral("Autorisation refusée ou invalide (requête vide)"));
        receiver.stop();
    }

    void firstHandledRequestDecides_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("first succeeds") << QByteArray("GET /?n=1 HTTP/1.1\r\n\r\n")
                                        << QStringLiteral("http://127.0.0.1/?n=1") << QString();
        QTest::newRow("first unreadable")
            << QByteArray("GET\r\n\r\n") << QString()
            << QStringLiteral("Autorisation refusée ou invalide (redirection illisible)");
    }

    void firstHandledRequestDecides() {
        QFETCH(QByteArray, first);
        QFETCH(QString, url);
        QFETCH(QString, error);

        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto redirect = startTask(receiver.waitForRedirect());
        auto firstBrowser = sendRaw(port, first);
        QVERIFY(firstBrowser);
        QTRY_VERIFY(redirect->done);

        auto secondBrowser = sendRaw(port, "GET /?n=2 HTTP/1.1\r\n\r\n");
        QVERIFY(secondBrowser);
        QTRY_COMPARE(secondBrowser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(secondBrowser->readAll(), expectedAnswer());

        // The result does not move, however often it is asked for.
        auto again = startTask(receiver.waitForRedirect());
        QTRY_VERIFY(again->done);
        for (const auto &outcome : {redirect, again}) {
            QCOMPARE(outcome->error, error);
            QCOMPARE(outcome->value ? outcome->value->toString() : QString(), url);
        }
        receiver.stop();
    }

    void resultBeforeWaitIsKept() {
        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        auto browser = sendRaw(port, "GET /?state=early HTTP/1.1\r\n\r\n");
        QVERIFY(browser);
        // The page has come back: the request was handled before anybody waited.
        QTRY_COMPARE(browser->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(browser->readAll(), expectedAnswer());

        auto redirect = startTask(receiver.waitForRedirect());
        QTRY_VERIFY(redirect->done);
        QVERIFY(redirect->value);
        QCOMPARE(redirect->value->toString(), QStringLiteral("http://127.0.0.1/?state=early"));
        receiver.stop();
    }

    void stopInAnyState() {
        {
            LoopbackAuthReceiver neverStarted;
            neverStarted.stop();
            neverStarted.stop();
        }
        LoopbackAuthReceiver receiver;
        const quint16 port = startReceiver(receiver);
        QVERIFY(port != 0);
        receiver.stop();
        receiver.stop();
        // The port no longer accepts connections.
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!late.waitForConnected(2000));
    }

    void eachReceiverHasItsOwnPort() {
        LoopbackAuthReceiver first;
        LoopbackAuthReceiver second;
        const quint16 firstPort = startReceiver(first);
        const quint16 secondPort = startReceiver(second);
        QVERIFY(firstPort != 0);
        QVERIFY(secondPort != 0);
        QVERIFY(firstPort != secondPort);
        first.stop();
        second.stop();
    }
};

QTEST_GUILESS_MAIN(TestLoopbackAuthReceiver)
#include "tst_loopbackauthreceiver.moc"
