#pragma once

// Small bundles, archives and processes shared by the update tests.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

// What a swap started (a version started again, a tool finishing its step) shows within moments:
// wait for it at most `ms`, then check once. (QTRY waits three times its time-out before it
// fails, to tell how long would have been enough: half a minute and more for each faulty case.)
#define SETTLED_COMPARE(actual, expected, ms)                                                      \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms);                         \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
#define SETTLED_VERIFY(condition, ms)                                                              \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return bool(condition); }, ms);                                \
        QVERIFY(condition);                                                                        \
    } while (false)

namespace UpdateFixtures {

// Where the stand-in application writes the path it was started from.
constexpr const char *markVariable = "VANTROVE_TEST_MARK";

inline bool writeFile(const QString &path, const QByteArray &content, bool executable = false) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    if (executable)
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner |
                                   QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

inline QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Where a bundle's bin/vantrove-cli sends every command but --version: the real program.
constexpr const char *cliVariable = "VANTROVE_TEST_CLI";

// A bundle whose bin/vantrove records the path it was started from (in the mark file) and its
// build (a line added to <mark>.starts), runs `beforeReady` (bash), then, when started by a swap,
// reports that it is up; whose bin/vantrove-cli reports `version` and passes any other command to
// the real vantrove-cli; and whose file "build" tells which build it is.
inline bool makeApp(const QString &bundle, const QByteArray &build, const QByteArray &version,
                    const QByteArray &beforeReady = {}) {
    const QByteArray mark = "\"$" + QByteArray(markVariable) + "\"";
    return writeFile(bundle + "/bin/vantrove",
                     "#!/bin/bash\nprintf '%s' \"$0\" > " + mark +
                         "\nprintf '%s\\n' \"$(cat \"${0%/bin/vantrove}/build\")\" >> " + mark +
                         ".starts\n" + beforeReady +
                         "\n[ -z \"${VANTROVE_UPDATE_READY_FILE:-}\" ] || "
                         "echo $$ > \"$VANTROVE_UPDATE_READY_FILE\"\n",
                     true) &&
           writeFile(bundle + "/bin/vantrove-cli",
                     "#!/bin/bash\nif [ \"${1:-}\" = --version ]; then echo 'vantrove-cli " +
                         version + "'; exit 0; fi\nexec \"$" + QByteArray(cliVariable) +
                         "\" \"$@\"\n",
                     true) &&
           writeFile(bundle + "/build", build);
}

// The builds started with this mark, in order.
inline QList<QByteArray> startsOf(const QString &mark) {
    QFile file(mark + ".starts");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> starts = file.readAll().split('\n');
    starts.removeAll(QByteArray());
    return starts;
}

// Zips the entries of `root`, in the given order, keeping symbolic links as links.
inline bool zipEntries(const QString &root, const QStringList &entries, const QString &archive) {
    QFile::remove(archive);
    QProcess zip;
    zip.setWorkingDirectory(root);
    zip.start("/usr/bin/zip", QStringList{"-qry", archive} + entries);
    return zip.waitForFinished(30000) && zip.exitStatus() == QProcess::NormalExit &&
           zip.exitCode() == 0;
}

inline QByteArray sha256Hex(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A bundle is whole and runnable when its bin/vantrove starts and reports its path.
inline bool runsFrom(const QString &bundle, const QString &mark) {
    QFile::remove(mark);
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(markVariable, mark);
    app.setProcessEnvironment(environment);
    app.start(bundle + "/bin/vantrove", {});
    return app.waitForFinished(10000) && app.exitCode() == 0 &&
           readFile(mark) == (bundle + "/bin/vantrove").toUtf8();
}

// Entries of a folder, hidden ones included.
inline QStringList entriesOf(const QString &dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// chattr +i on a path; the file system and the privileges must allow it.
inline bool setImmutable(const QString &path, bool on) {
    QProcess chattr;
    chattr.start("chattr", {on ? "+i" : "-i", path});
    return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit &&
           chattr.exitCode() == 0;
}

} // namespace UpdateFixtures
