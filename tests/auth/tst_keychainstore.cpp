#include "keychainstore.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <cstdio>

using Attributes = QMap<QString, QString>;

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

QVariant property(const QString &path, const QString &interface, const QString &name) {
    QDBusInterface properties(secretsService, path,
                              QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusMessage reply = properties.call(QStringLiteral("Get"), interface, name);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant &value) {
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> paths;
    else
        paths = qdbus_cast<QList<QDBusObjectPath>>(value);
    return paths;
}

// Counts the Secret Service items, in every collection, whose attributes name both our service
// and the account: it looks at the store itself rather than trusting a read.
int itemsFor(const QString &account) {
    const QString service = Settings::credentialService();
    int count = 0;
    const auto collections = objectPaths(property(QStringLiteral("/org/freedesktop/secrets"),
                                                  QStringLiteral("org.freedesktop.Secret.Service"),
                                                  QStringLiteral("Collections")));
    for (const QDBusObjectPath &collection : collections) {
        const auto items = objectPaths(property(collection.path(),
                                                QStringLiteral("org.freedesktop.Secret.Collection"),
                                                QStringLiteral("Items")));
        for (const QDBusObjectPath &item : items) {
            const QVariant value =
                property(item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
                         QStringLiteral("Attributes"));
            Attributes attributes;
            value.value<QDBusArgument>() >> attributes;
            const QStringList values = attributes.values();
            if (values.contains(service) && values.contains(account))
                ++count;
        }
    }
    return count;
}

QString childOutput(QProcess &child) {
    return QString::fromUtf8(child.readAllStandardOutput());
}

// Run in a child process with the session bus pointing at nothing.
int runWithoutStore() {
    const auto before = KeychainStore::get(QStringLiteral("google.refreshToken"));
    KeychainStore::setString(QStringLiteral("secret"), QStringLiteral("google.refreshToken"));
    const auto after = KeychainStore::get(QStringLiteral("google.refreshToken"));
    KeychainStore::remove(QStringLiteral("google.refreshToken"));
    std::printf("%s %s\n", before ? "present" : "absent", after ? "present" : "absent");
    return 0;
}

} // namespace

class TestKeychainStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<Attributes>();
        QVERIFY2(QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsService),
                 "run under tests/with-private-keyring.sh");
    }

    void neverWrittenIsAbsent() {
        QCOMPARE(KeychainStore::get(QStringLiteral("never.written")), std::nullopt);
        QCOMPARE(itemsFor(QStringLiteral("never.written")), 0);
    }

    void secondSetReplacesTheFirst() {
        const QString account = QStringLiteral("google.refreshToken");
        KeychainStore::set("first value", account);
        QCOMPARE(KeychainStore::get(account), std::optional<QByteArray>("first value"));
        KeychainStore::set("second", account);
        QCOMPARE(KeychainStore::get(account), std::optional<QByteArray>("second"));
        QCOMPARE(itemsFor(account), 1);
    }

    void accountsAreSeparate() {
        KeychainStore::setString(QStringLiteral("a@example.com"), QStringLiteral("google.email"));
        KeychainStore::setString(QStringLiteral("token"), QStringLiteral("google.other"));
        QCOMPARE(KeychainStore::get(QStringLiteral("google.email")),
                 std::optional<QByteArray>("a@example.com"));
        KeychainStore::remove(QStringLiteral("google.other"));
        QCOMPARE(KeychainStore::get(QStringLiteral("google.other")), std::nullopt);
        QCOMPARE(KeychainStore::get(QStringLiteral("google.email")),
                 std::optional<QByteArray>("a@example.com"));
    }

    void serviceIsReadAtEachCall() {
        const QByteArray own = qgetenv("VANTROVE_CREDENTIAL_SERVICE");
        KeychainStore::set("kept", QStringLiteral("shared.account"));
        qputenv("VANTROVE_CREDENTIAL_SERVICE", own + ".elsewhere");
        const auto elsewhere = KeychainStore::get(QStringLiteral("shared.account"));
        qputenv("VANTROVE_CREDENTIAL_SERVICE", own);
        QCOMPARE(elsewhere, std::nullopt);
        QCOMPARE(KeychainStore::get(QStringLiteral("shared.account")),
                 std::optional<QByteArray>("kept"));
    }

    void textIsStoredAsUtf8() {
        const QString text = QStringLiteral("jeton é€ \U0001F511 fin");
        KeychainStore::setString(text, QStringLiteral("utf8"));
        QCOMPARE(KeychainStore::get(QStringLiteral("utf8")),
                 std::optional<QByteArray>(text.toUtf8()));
    }

    void bytesComeBackExactly() {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        bytes.append(QByteArray(3, '\0'));
        KeychainStore::set(bytes, QStringLiteral("binary"));
        QCOMPARE(KeychainStore::get(QStringLiteral("binary")), std::optional<QByteArray>(bytes));
    }

    void removingIsHarmlessAndFinal() {
        KeychainStore::remove(QStringLiteral("nothing.here"));
        QCOMPARE(KeychainStore::get(QStringLiteral("nothing.here")), std::nullopt);

        KeychainStore::set("x", QStringLiteral("to.remove"));
        QCOMPARE(itemsFor(QStringLiteral("to.remove")), 1);
        KeychainStore::remove(QStringLiteral("to.remove"));
        QCOMPARE(KeychainStore::get(QStringLiteral("to.remove")), std::nullopt);
        QCOMPARE(itemsFor(QStringLiteral("to.remove")), 0);
    }

    // Callers block without an event loop of their own: the interface thread and a pool thread
    // both get their answers, several of them at once.
    void worksFromAnyThread() {
        KeychainStore::set("from the interface thread", QStringLiteral("threads"));
        QFuture<std::optional<QByteArray>> background = QtConcurrent::run([] {
            Q_ASSERT(QThread::currentThread() != qApp->thread());
            const auto seen = KeychainStore::get(QStringLiteral("threads"));
            KeychainStore::set("from a pool thread", QStringLiteral("threads.pool"));
            return seen;
        });
        QFuture<std::optional<QByteArray>> other = QtConcurrent::run(
            [] { return KeychainStore::get(QStringLiteral("never.written.either")); });
        background.waitForFinished();
        other.waitForFinished();
        QCOMPARE(background.result(), std::optional<QByteArray>("from the interface thread"));
        QCOMPARE(other.result(), std::nullopt);
        QCOMPARE(KeychainStore::get(QStringLiteral("threads.pool")),
                 std::optional<QByteArray>("from a pool thread"));
    }

    void noStoreReachable() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + QDir::tempPath() +
                               QStringLiteral("/no-bus-here"));
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-store")});
        QVERIFY(child.waitForFinished(60000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(childOutput(child), QStringLiteral("absent absent\n"));
        // Far below the time-outs that bound a store that answers nothing.
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--without-store") == 0)
        return runWithoutStore();
    TestKeychainStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keychainstore.moc"
