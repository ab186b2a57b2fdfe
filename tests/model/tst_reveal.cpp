// "Afficher dans le dossier": the desktop's file manager is asked over the session bus to show
// the file selected; where none answers, the containing folder is opened instead. Runs on the
// private session bus of the test command, where this test plays the file manager.
#include "appmodel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");

// Answers ShowItems as a file manager does, keeping what it was asked.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId) {
        shown << uris;
        startupIds << startupId;
    }
};

// Plays the desktop's folder opener for file: addresses.
class Opener : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestReveal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    Opener m_opener;

    QString file(const QString &name) {
        const QString written = m_files.filePath(name);
        QFile out(written);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("could not write a test file");
        return written;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run under tests/with-private-keyring.sh");
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init() { m_opener.opened.clear(); }

    void fileManagerShowsTheFileSelected() {
        FileManager manager;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(path, &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(service));
        const auto unregister = qScopeGuard([&bus] {
            bus.unregisterService(service);
            bus.unregisterObject(path);
        });
        // A name with a space and a non-ASCII letter travels as a percent-encoded file URI.
        const QString bundle = file(QStringLiteral("mon appli é.aab"));

        AppModel::revealInFileManager(bundle);

        QTRY_COMPARE(manager.shown.size(), 1);
        QCOMPARE(manager.shown.first(),
                 QStringList{QUrl::fromLocalFile(bundle).toString(QUrl::FullyEncoded)});
        QCOMPARE(manager.startupIds.first(), QString());
        QTest::qWait(200);
        QVERIFY(m_opener.opened.isEmpty());
    }

    void withoutFileManagerTheFolderOpens() {
        const QString bundle = file(QStringLiteral("app.aab"));

        AppModel::revealInFileManager(bundle);

        QTRY_COMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.first(), QUrl::fromLocalFile(m_files.path()));
    }
};

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    TestReveal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reveal.moc"
