#include "desktopbrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// xdg-open played by a shell script on PATH: what it is given, and how it ends.
class TestDesktopBrowser : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_bin;
    QByteArray m_path;

    void fakeXdgOpen(const QByteArray &ending) {
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho $$ > \"$0.pid\"\n"
                     "printf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\n"
                     "mv \"$0.args.tmp\" \"$0.args\"\n" +
                     ending + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // xdg-open has ended and its end has been handled: its process is gone only once the
    // program has collected it, and what that sets off is at hand in the event loop.
    bool xdgOpenEnded() const {
        QFile file(m_bin.filePath(QStringLiteral("xdg-open.pid")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
        if (pid <= 0 || !QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }

    QByteArray arguments() const {
        QFile file(m_bin.filePath(QStringLiteral("xdg-open.args")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void init() {
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open.args")));
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open.pid")));
    }

    void howItEnds_data() {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<bool>("failed");
        QTest::newRow("opened") << QByteArray("exit 0") << false;
        QTest::newRow("no browser behind it") << QByteArray("exit 3") << true;
        QTest::newRow("the browser failed") << QByteArray("exit 4") << true;
        QTest::newRow("killed") << QByteArray("kill -9 $$") << true;
    }

    void howItEnds() {
        QFETCH(QByteArray, ending);
        QFETCH(bool, failed);
        fakeXdgOpen(ending);
        const QUrl url(QStringLiteral("https://accounts.example/o/oauth2/auth?a=1&scope=openid%20"
                                      "email&state=x"));
        int failures = 0;
        QVERIFY(DesktopBrowser::open(url, [&failures] { ++failures; }));
        // The address is its one argument, as written.
        QTRY_COMPARE(arguments(), "1\n" + url.toEncoded() + '\n');
        if (failed)
            QTRY_COMPARE(failures, 1);
        QVERIFY(xdgOpenEnded());
        QCOMPARE(failures, failed ? 1 : 0);
    }

    void noXdgOpen() {
        QFile::remove(m_bin.filePath(QStringLiteral("xdg-open")));
        QTemporaryDir empty;
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(empty.path()));
        int failures = 0;
        const bool started = DesktopBrowser::open(QUrl(QStringLiteral("https://example.org/")),
                                                  [&failures] { ++failures; });
        qputenv("PATH", saved);
        QVERIFY(!started);
        QTest::qWait(100);
        QCOMPARE(failures, 0);
    }

    // A file named xdg-open that cannot be run: told as a failure.
    void cannotBeRun() {
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/nonexistent/interpreter\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        int failures = 0;
        DesktopBrowser::open(QUrl(QStringLiteral("https://example.org/")),
                             [&failures] { ++failures; });
        QTRY_COMPARE(failures, 1);
        QTest::qWait(100);
        QCOMPARE(failures, 1);
    }
};

QTEST_GUILESS_MAIN(TestDesktopBrowser)
#include "tst_desktopbrowser.moc"
