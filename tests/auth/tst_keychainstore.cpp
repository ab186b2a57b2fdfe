#include "keychainstore.h"
#include "settings.h"
#include "storedsecrets.h"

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

#include <cstdio>

using Attributes = QMap<QString, QString>;

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

QVariant property(const QString &path, const QString &interface, const QString &name) {
    QDBusInterface properties(secretsService, path,
                              QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusMessage reply = properties.call(QStringLiteral("Get"), interface, name);
    // An error reply or an empty one becomes an invalid QVariant, which objectPaths turns into an
    // empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its result in a D-Bus variant, so the value has to be unwrapped once
    // before callers can convert it.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant &value) {
    QList<QDBusObjectPath> paths;
    // QtDBus hands over a compound value still marshalled, as a QDBusArgument to be streamed out;
    // a value that is already demarshalled takes the qdbus_cast branch.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> paths;
    else
        paths = qdbus_cast<QList<QDBusObjectPath>>(value);
    return paths;
}

// The Secret Service items, in every collection, whose attributes name both our service and the
// account: it looks at the store itself rather than trusting a read.
QStringList itemPathsFor(const QString &account) {
    const QString service = Settings::credentialService();
    QStringList found;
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
                found << item.path();
        }
    }
    return found;
}

int itemsFor(const QString &account) {
    return int(itemPathsFor(account).size());
}

QList<QDBusObjectPath> collections() {
    return objectPaths(property(QStringLiteral("/org/freedesktop/secrets"),
                                QStringLiteral("org.freedesktop.Secret.Service"),
                                QStringLiteral("Collections")));
}

} // namespace

// The store's own word on the bus: the items it says it deleted, in any collection.
class DeletionWatch : public QObject {
    Q_OBJECT

public:
    DeletionWatch() {
        for (const QDBusObjectPath &collection : collections())
            QDBusConnection::sessionBus().connect(
                QString(), collection.path(), QStringLiteral("org.freedesktop.Secret.Collection"),
                QStringLiteral("ItemDeleted"), this, SLOT(deleted(QDBusObjectPath)));
    }

    QStringList items;

    // Takes in every signal the store sent so far: the store's messages to this connection come
    // in the order it sent them, so once it has answered a call of this connection, any signal
    // sent before is queued here, and delivered with the events at hand.
    void catchUp() {
        (void)collections();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

public Q_SLOTS:
    void deleted(const QDBusObjectPath &item) { items << item.path(); }
};

namespace {

QString childOutput(QProcess &child) {
    return QString::fromUtf8(child.readAllStandardOutput());
}

// Run in a child process with the session bus pointing at nothing: each operation's outcome,
// "absent", "present" or the error it threw.
int runWithoutStore() {
    QStringList outcomes;
    // Adds one entry per operation, either its result or the KeychainError text, so a failure does
    // not stop the operations after it. The parameter is auto because each lambda passed in has
    // its own type.
    auto attempt = [&outcomes](auto operation) {
        try {
            outcomes << operation();
        } catch (const KeychainError &e) {
            outcomes << e.description();
        }
    };
    const QString account = QStringLiteral("google.refreshToken");
    attempt([&] { return StoredSecrets::get(account) ? "present" : "absent"; });
    attempt([&] {
        StoredSecrets::setString(QStringLiteral("secret"), account);
        return "stored";
    });
    attempt([&] {
        StoredSecrets::remove(account);
        return "removed";
    });
    // The parent splits this line on the bar and expects three fields, in the order of the
    // attempts above. The exit code stays 0 even when each operation failed: the failures are the
    // data, not a crash.
    std::printf("%s\n", qPrintable(outcomes.join(QLatin1Char('|'))));
    return 0;
}

} // namespace

class TestKeychainStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<Attributes>();
        // A failure in initTestCase makes Qt Test skip the other test functions, so nothing is
        // written when no Secret Service answers on this bus.
        QVERIFY2(QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsService),
                 "run under tests/with-private-keyring.sh");
    }

    void neverWrittenIsAbsent() {
        QCOMPARE(StoredSecrets::get(QStringLiteral("never.written")), std::nullopt);
        QCOMPARE(itemsFor(QStringLiteral("never.written")), 0);
    }

    void secondSetReplacesTheFirst() {
        const QString account = QStringLiteral("google.refreshToken");
        StoredSecrets::set("first value", account);
        QCOMPARE(StoredSecrets::get(account), std::optional<QByteArray>("first value"));
        StoredSecrets::set("second", account);
        QCOMPARE(StoredSecrets::get(account), std::optional<QByteArray>("second"));
        // The read alone would also pass if the store held both values and returned the newer one;
        // the count shows that the second write replaced the item.
        QCOMPARE(itemsFor(account), 1);
    }

    // A new value replaces the stored item in place: the store deletes nothing on the way, so
    // no reader ever finds the sign-in absent, and a write that fails leaves the old value.
    void replacingNeverDeletes() {
        const QString account = QStringLiteral("google.refreshToken");
        StoredSecrets::set("old token", account);
        const QStringList before = itemPathsFor(account);
        QCOMPARE(before.size(), 1);
        DeletionWatch watch;
        StoredSecrets::set("new token", account);
        QCOMPARE(StoredSecrets::get(account), std::optional<QByteArray>("new token"));
        watch.catchUp();
        // Only this item counts: other tests run beside this one on the same keyring and remove
        // items of their own.
        QVERIFY2(!watch.items.contains(before.first()), qPrintable(watch.items.join(u' ')));
        QCOMPARE(itemPathsFor(account), before);
    }

    void accountsAreSeparate() {
        StoredSecrets::setString(QStringLiteral("a@example.com"), QStringLiteral("google.email"));
        StoredSecrets::setString(QStringLiteral("token"), QStringLiteral("google.other"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("google.email")),
                 std::optional<QByteArray>("a@example.com"));
        // Removal must match on the account as well as the service: both entries share the
        // service, and google.email has to survive.
        StoredSecrets::remove(QStringLiteral("google.other"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("google.other")), std::nullopt);
        QCOMPARE(StoredSecrets::get(QStringLiteral("google.email")),
                 std::optional<QByteArray>("a@example.com"));
    }

    void serviceIsReadAtEachCall() {
        const QByteArray own = qgetenv("VANTROVE_CREDENTIAL_SERVICE");
        StoredSecrets::set("kept", QStringLiteral("shared.account"));
        qputenv("VANTROVE_CREDENTIAL_SERVICE", own + ".elsewhere");
        const auto elsewhere = StoredSecrets::get(QStringLiteral("shared.account"));
        // Restored before the first comparison, because a failing QCOMPARE returns from the
        // function at once and would leave the changed service name to the tests that follow.
        qputenv("VANTROVE_CREDENTIAL_SERVICE", own);
        QCOMPARE(elsewhere, std::nullopt);
        QCOMPARE(StoredSecrets::get(QStringLiteral("shared.account")),
                 std::optional<QByteArray>("kept"));
    }

    void textIsStoredAsUtf8() {
        // The characters take two, three and four bytes in UTF-8, and the last one is a surrogate
        // pair in QString, so a conversion through a narrower encoding would show.
        const QString text = QStringLiteral("jeton é€ \U0001F511 fin");
        StoredSecrets::setString(text, QStringLiteral("utf8"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("utf8")),
                 std::optional<QByteArray>(text.toUtf8()));
    }

    void bytesComeBackExactly() {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        // Makes 259 bytes, with a zero at the start and three at the end: handling the value as a
        // C string would cut it to nothing, and trimming would lose the tail.
        bytes.append(QByteArray(3, '\0'));
        StoredSecrets::set(bytes, QStringLiteral("binary"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("binary")), std::optional<QByteArray>(bytes));
    }

    void removingIsHarmlessAndFinal() {
        StoredSecrets::remove(QStringLiteral("nothing.here"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("nothing.here")), std::nullopt);

        StoredSecrets::set("x", QStringLiteral("to.remove"));
        // Proves that the item exists first; otherwise the zero count after the removal would
        // prove nothing.
        QCOMPARE(itemsFor(QStringLiteral("to.remove")), 1);
        StoredSecrets::remove(QStringLiteral("to.remove"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("to.remove")), std::nullopt);
        QCOMPARE(itemsFor(QStringLiteral("to.remove")), 0);
    }

    // Operations started together each get their own answer, in the order they were asked.
    void operationsStartedTogether() {
        StoredSecrets::set("one", QStringLiteral("together.one"));
        std::optional<QByteArray> first, second, missing;
        int done = 0;
        // The account is taken by value so that the coroutine frame keeps its own copy after the
        // caller's temporary is gone. The out reference and the captured counter point at locals
        // of this test, which must outlive the suspended coroutines, as must the lambda itself.
        auto read = [&done](QString account, std::optional<QByteArray> &out) -> QCoro::Task<> {
            out = co_await KeychainStore::get(account);
            ++done;
        };
        auto write = [&done]() -> QCoro::Task<> {
            co_await KeychainStore::set("two", QStringLiteral("together.two"));
            ++done;
        };
        // The returned tasks are dropped on purpose: a QCoro task starts running when called and
        // carries on without its Task object, so the counter is what tells when all four have
        // ended.
        read(QStringLiteral("together.one"), first);
        write();
        read(QStringLiteral("together.one"), second);
        read(QStringLiteral("together.none"), missing);
        // Nothing has been answered yet: every call returned at once.
        QCOMPARE(done, 0);
        // Runs the event loop while it waits, which lets the suspended operations finish.
        QTRY_COMPARE(done, 4);
        QCOMPARE(first, std::optional<QByteArray>("one"));
        QCOMPARE(second, std::optional<QByteArray>("one"));
        QCOMPARE(StoredSecrets::get(QStringLiteral("together.two")),
                 std::optional<QByteArray>("two"));
        QCOMPARE(missing, std::nullopt);
    }

    void noStoreReachable() {
        // A separate process is needed because QtDBus keeps one shared session bus connection per
        // process, and this one is already connected to a working bus.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + QDir::tempPath() +
                               QStringLiteral("/no-bus-here"));
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-store")});
        // Waits far longer than the limit checked at the end, so a slow child is reported with its
        // measured time.
        QVERIFY(child.waitForFinished(60000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Built with an empty detail, so only the text from its first full stop onwards is
        // compared; what comes between the fixed opening and that point may differ from one
        // failure to another.
        const QString unavailable = KeychainError::unavailable(QString()).description();
        const QStringList outcomes = childOutput(child).trimmed().split(QLatin1Char('|'));
        QCOMPARE(outcomes.size(), 3);
        // Each one fails, with the French text that says what to do, rather than reading as
        // absent or pretending to have stored.
        for (const QString &outcome : outcomes)
            QVERIFY2(
                outcome.startsWith(QStringLiteral("Le trousseau du système est indisponible")) &&
                    outcome.endsWith(unavailable.mid(unavailable.indexOf(QLatin1Char('.')))),
                qPrintable(outcome));
        // At once: far below any time-out of the bus.
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Handled before Qt Test sees the arguments, since it would reject an option it does not know.
    // The application object already exists, as the D-Bus calls need it.
    if (argc > 1 && qstrcmp(argv[1], "--without-store") == 0)
        return runWithoutStore();
    TestKeychainStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keychainstore.moc"
