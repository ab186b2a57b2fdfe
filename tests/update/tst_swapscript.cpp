// The swap script, run for real by bash on real folders with the real `vantrove-cli exchange`:
// killed at each step, and made to fail at each check, it always leaves a whole, runnable bundle
// at the install path, keeps the new version only once it reports that it is up, and the next
// start reads from its log why an update failed.

#include "clirunner.h"
#include "shellword.h"
#include "swapscript.h"
#include "updatefixtures.h"
#include "updater.h"
#include "worklock.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace Updater;
using namespace UpdateFixtures;

namespace {

// Stands in for mv, rm and vantrove-cli (the new bundle's passes its commands here): at the
// chosen call it signals the script before or after running the real tool. SWAP_TEST_KILL is
// "<tool>:<call>:<before|after>:<signal>".
const QByteArray wrapper = R"(#!/bin/bash
name=${0##*/}
real=/usr/bin/$name
[ "$name" != vantrove-cli ] || real=$SWAP_TEST_REAL_CLI
count="$SWAP_TEST_DIR/$name.count"
n=$(( $(cat "$count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$count"
IFS=: read -r tool call when signal <<<"${SWAP_TEST_KILL:-}"
script=$(cat "$SWAP_TEST_DIR/script.pid")
if [ "$tool" = "$name" ] && [ "$call" = "$n" ] && [ "$when" = before ]; then
    kill -"$signal" "$script"; sleep 0.3; exit 1
fi
"$real" "$@"
status=$?
if [ "$tool" = "$name" ] && [ "$call" = "$n" ] && [ "$when" = after ]; then
    kill -"$signal" "$script"; sleep 0.3
fi
exit $status
)";

} // namespace

class TstSwapScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void killedAtEachStep_data();
    void killedAtEachStep();
    void killedAnywhere_data();
    void killedAnywhere();
    void refusedSwaps_data();
    void refusedSwaps();
    void newVersionDoesNotStart_data();
    void newVersionDoesNotStart();
    void oldCopyKeptUntilTheNewVersionIsUp();
    void exchangeCommandWhereTheFileSystemCannot();
    void renamesWhereTheFileSystemCannotExchange();
    void startReportIsForThisStartOnly();
    void secondRenameFails();
    void undeletableInstall();
    void undeletableFileInTheOldCopy();
    void installsUnderItsOwnName();
    void realWindow_data();
    void realWindow();
    void failureIsShownOnce();
    void logOfASwapUnderWayIsKept();
    void logDecisions_data();
    void logDecisions();

private:
    void startOldProcess();
    void startScript(const QByteArray &killSpec = {});
    QString finishScript();
    [[nodiscard]] int scriptMilliseconds() const;
    void killScript();
    void expectWhole(const QByteArray &build);

    std::unique_ptr<QTemporaryDir> m_case;
    QString m_installDir;
    QString m_running;
    QString m_workDir;
    QString m_newApp;
    QString m_mark;
    QString m_wrapDir;
    SwapPlan m_plan;
    QProcessEnvironment m_environment; // the script's
    QProcess m_old;                    // the program that has to quit first
    QProcess m_script;                 // bash running the swap
    QStringList m_immutable;
    // The script runs as on a file system that cannot exchange two folders (noexchange).
    bool m_noExchange = false;
};

void TstSwapScript::init() {
    m_case = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/swap-XXXXXX");
    QVERIFY(m_case->isValid());
    // Every character the shell would otherwise interpret, and a line break.
    m_installDir = m_case->filePath("inst dir ' \" $HOME ` \\ é\nx");
    m_running = m_installDir + "/Vantrove.app";
    QVERIFY(makeApp(m_running, "old", "1.0"));
    m_workDir = m_installDir + "/.vantrove-update-TEST";
    m_newApp = m_workDir + "/out/Vantrove.app";
    QVERIFY(makeApp(m_newApp, "new", "2.0"));
    // Made with the folder by the program that prepared the update.
    QVERIFY(writeFile(m_workDir + "/lock", {}));
    m_mark = m_case->filePath("started");
    qputenv(markVariable, m_mark.toLocal8Bit());
    m_wrapDir = m_case->filePath("wrap");
    for (const char *tool : {"mv", "rm", "vantrove-cli"})
        QVERIFY(writeFile(m_wrapDir + "/" + tool, wrapper, true));
    qputenv(cliVariable, (m_wrapDir + "/vantrove-cli").toLocal8Bit());
    QFile::remove(swapLogPath());
    QFile::remove(swapLogPath() + ".1");

    m_plan = {};
    m_plan.newBundle = m_newApp;
    m_plan.running = m_running;
    m_plan.workDir = m_workDir;
    m_plan.logPath = swapLogPath();
    m_plan.version = "2.0";
    m_plan.waitSeconds = 10;
    // The stand-in new version reports within milliseconds; the real window gets longer.
    m_plan.readySeconds = 5;
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("PATH", m_wrapDir + ":" + m_environment.value("PATH"));
    m_environment.insert("SWAP_TEST_DIR", m_case->path());
    m_environment.insert("SWAP_TEST_REAL_CLI", VANTROVE_CLI);
    m_immutable.clear();
    m_noExchange = false;
}

void TstSwapScript::cleanup() {
    for (const QString &path : std::as_const(m_immutable))
        setImmutable(path, false);
    if (m_script.state() != QProcess::NotRunning) {
        m_script.kill();
        m_script.waitForFinished();
    }
    if (m_old.state() != QProcess::NotRunning) {
        m_old.kill();
        m_old.waitForFinished();
    }
    m_case.reset();
}

void TstSwapScript::startOldProcess() {
    m_old.start("sleep", {"60"});
    QVERIFY(m_old.waitForStarted());
    m_plan.processId = m_old.processId();
}

void TstSwapScript::startScript(const QByteArray &killSpec) {
    if (m_plan.processId == 0)
        startOldProcess();
    const QString script = m_case->filePath("swap.sh");
    QVERIFY(writeFile(script, swapScript(m_plan).toUtf8()));
    m_environment.insert("SWAP_TEST_KILL", QString::fromUtf8(killSpec));
    m_script.setProcessEnvironment(m_environment);
    if (m_noExchange)
        m_script.start(VANTROVE_NOEXCHANGE, {"/bin/bash", script});
    else
        m_script.start("/bin/bash", {script});
    QVERIFY(m_script.waitForStarted());
    QVERIFY(writeFile(m_case->filePath("script.pid"), QByteArray::number(m_script.processId())));
}

// SIGKILL to the script alone, if it still runs (a pid of 0 would signal this whole group).
void TstSwapScript::killScript() {
    const qint64 pid = m_script.processId();
    if (m_script.state() == QProcess::Running && pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

// How long the script may run once the old program is gone, by its own deadlines: the wait for
// the new version's report, the 5 s a new version that never reported gets to stop, and a
// margin for a loaded machine. A script that overruns it is at fault: the test says so then,
// not after a minute.
int TstSwapScript::scriptMilliseconds() const {
    return (m_plan.readySeconds + 5 + 3) * 1000;
}

// Lets the old program quit and waits for the script; returns the log. A script that does not
// end within its own deadlines fails the test and is killed, so that what follows fails at once.
QString TstSwapScript::finishScript() {
    if (m_old.state() != QProcess::NotRunning) {
        m_old.kill();
        m_old.waitForFinished();
    }
    if (m_script.state() != QProcess::NotRunning &&
        !m_script.waitForFinished(scriptMilliseconds())) {
        QTest::qFail("the swap script ran past its own deadlines", __FILE__, __LINE__);
        killScript();
        m_script.waitForFinished();
    }
    return QString::fromUtf8(readFile(swapLogPath()));
}

void TstSwapScript::expectWhole(const QByteArray &build) {
    QCOMPARE(readFile(m_running + "/build"), build);
    QVERIFY(runsFrom(m_running, m_case->filePath("check")));
}

void TstSwapScript::killedAtEachStep_data() {
    QTest::addColumn<bool>("exchange"); // false: a file system that cannot exchange
    QTest::addColumn<QByteArray>("killSpec");
    QTest::addColumn<QString>("killAtLog"); // or SIGKILL once the log has this line
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<QString>("message"); // at the next start of what is installed

    const QString interrupted = "Mise à jour échouée : la mise à jour a été interrompue avant "
                                "la fin ; relance-la depuis le menu";
    QTest::newRow("during the wait, SIGKILL")
        << true << QByteArray() << "début" << QByteArray("old") << interrupted;
    QTest::newRow("right before the exchange, SIGKILL")
        << true << QByteArray("vantrove-cli:1:before:KILL") << "" << QByteArray("old")
        << interrupted;
    QTest::newRow("right after the exchange, SIGKILL")
        << true << QByteArray("vantrove-cli:1:after:KILL") << "" << QByteArray("new") << "";
    // A logout's request after the exchange waits until the new version has proved itself.
    QTest::newRow("right after the exchange, SIGTERM")
        << true << QByteArray("vantrove-cli:1:after:TERM") << "" << QByteArray("new") << "";
    QTest::newRow("right after the exchange, SIGINT")
        << true << QByteArray("vantrove-cli:1:after:INT") << "" << QByteArray("new") << "";
    QTest::newRow("while the new version starts, SIGKILL")
        << true << QByteArray() << "nouvelle version lancée" << QByteArray("new") << "";
    QTest::newRow("while deleting the old copy, SIGKILL")
        << true << QByteArray("rm:1:before:KILL") << "" << QByteArray("new") << "";
    // Where the file system cannot exchange, the two renames: only a SIGKILL between them can
    // leave the install path empty (the README says how to recover).
    QTest::newRow("renames: between the renames, SIGTERM")
        << false << QByteArray("mv:1:after:TERM") << "" << QByteArray("new") << "";
    QTest::newRow("renames: between the renames, SIGINT")
        << false << QByteArray("mv:1:after:INT") << "" << QByteArray("new") << "";
    QTest::newRow("renames: after the renames, SIGKILL")
        << false << QByteArray("mv:2:after:KILL") << "" << QByteArray("new") << "";
    QTest::newRow("renames: while deleting the old copy, SIGKILL")
        << false << QByteArray("rm:1:before:KILL") << "" << QByteArray("new") << "";
}

void TstSwapScript::killedAtEachStep() {
    QFETCH(bool, exchange);
    QFETCH(QByteArray, killSpec);
    QFETCH(QString, killAtLog);
    QFETCH(QByteArray, installed);
    QFETCH(QString, message);

    if (!exchange)
        m_noExchange = true;
    // The new version takes a moment to come up: the kill lands while the script waits for it.
    if (killAtLog == "nouvelle version lancée")
        QVERIFY(makeApp(m_newApp, "new", "2.0", "sleep 1"));
    startScript(killSpec);
    if (!killAtLog.isEmpty()) {
        if (killAtLog != "début")
            m_old.kill();
        SETTLED_VERIFY(readFile(swapLogPath()).contains(killAtLog.toUtf8()), 20000);
        killScript();
        QVERIFY(m_script.waitForFinished(10000));
    }
    const QString log = finishScript();

    expectWhole(installed);
    QCOMPARE(updateFailureInLog(log, installed == "new" ? "2.0" : "1.0"),
             message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    // A later start finds no update under way and removes what the cut-off one left: the work
    // folder (with the old copy, after an exchange) or the old copy set aside.
    if (killAtLog == "nouvelle version lancée") // it reports into the work folder first
        SETTLED_VERIFY(QFile::exists(m_workDir + "/ready"), 10000);
    // (A tool the script had started keeps its lock until it ends.)
    const auto cleanedUp = [this] {
        QCoro::waitFor(removeUpdateLeftovers(m_running));
        return entriesOf(m_installDir);
    };
    SETTLED_COMPARE(cleanedUp(), QStringList{"Vantrove.app"}, 10000);
    expectWhole(installed);
}

void TstSwapScript::killedAnywhere_data() {
    QTest::addColumn<int>("afterMs");
    // A whole swap of these small bundles takes about 300 ms here.
    for (int ms = 0; ms <= 600; ms += 30)
        QTest::addRow("SIGKILL after %d ms", ms) << ms;
}

// SIGKILL at moments spread over a whole swap, from its start to the deletion of the old copy:
// the install path always holds a whole, runnable bundle, and a later start clears the rest.
void TstSwapScript::killedAnywhere() {
    QFETCH(int, afterMs);

    startOldProcess();
    m_old.kill();
    m_old.waitForFinished();
    startScript();
    QTest::qWait(afterMs);
    killScript();
    QVERIFY(m_script.state() == QProcess::NotRunning || m_script.waitForFinished(10000));
    // The tool the script was running when it was killed finishes its step.
    SETTLED_VERIFY(
        !QFileInfo::exists(m_workDir) || WorkFolderLock::tryExclusive(m_workDir), 10000);

    const QByteArray installed = readFile(m_running + "/build");
    QVERIFY2(installed == "old" || installed == "new", installed.constData());
    QVERIFY(runsFrom(m_running, m_case->filePath("check")));
    const auto cleanedUp = [this] {
        QCoro::waitFor(removeUpdateLeftovers(m_running));
        return entriesOf(m_installDir);
    };
    SETTLED_COMPARE(cleanedUp(), QStringList{"Vantrove.app"}, 10000);
    QCOMPARE(readFile(m_running + "/build"), installed);
}

void TstSwapScript::refusedSwaps_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("restarted");

    const QString incomplete = "la nouvelle version est incomplète ; l'installation est inchangée";
    QTest::newRow("bin/vantrove not executable") << "not executable" << incomplete << true;
    QTest::newRow("bin/vantrove missing") << "missing" << incomplete << true;
    QTest::newRow("Vantrove.app a symbolic link") << "symlink" << incomplete << true;
    QTest::newRow("bin a symbolic link") << "bin symlink" << incomplete << true;
    QTest::newRow("old version does not quit")
        << "no quit"
        << "l'ancienne version (processus %1) ne s'est pas arrêtée en 1 s ; l'installation est "
           "inchangée"
        << false;
}

void TstSwapScript::refusedSwaps() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(bool, restarted);

    if (fault == "not executable") {
        QFile file(m_newApp + "/bin/vantrove");
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else if (fault == "missing") {
        QVERIFY(QFile::remove(m_newApp + "/bin/vantrove"));
    } else if (fault == "symlink") {
        const QString real = m_workDir + "/elsewhere/Vantrove.app";
        QVERIFY(QDir().mkpath(m_workDir + "/elsewhere"));
        QVERIFY(QDir().rename(m_newApp, real));
        QVERIFY(QFile::link(real, m_newApp));
    } else if (fault == "bin symlink") {
        QVERIFY(QDir().rename(m_newApp + "/bin", m_newApp + "/realbin"));
        QVERIFY(QFile::link(m_newApp + "/realbin", m_newApp + "/bin"));
    }
    if (fault == "no quit") {
        m_plan.waitSeconds = 1;
        startOldProcess();
        reason = reason.arg(m_plan.processId);
    }

    startScript();
    // It gives up once the old version has had its time.
    if (fault == "no quit")
        QVERIFY(m_script.waitForFinished((m_plan.waitSeconds + 3) * 1000));
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 1);
    expectWhole("old");
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    if (restarted) {
        SETTLED_COMPARE(startsOf(m_mark), QList<QByteArray>{"old"}, 5000);
    } else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_mark));
    }
    QCOMPARE(updateFailureInLog(log, "1.0"),
             std::optional<QString>("Mise à jour échouée : " + reason));
}

void TstSwapScript::newVersionDoesNotStart_data() {
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<QByteArray>("beforeReady"); // what the new bin/vantrove does instead

    QTest::newRow("exits at once") << true << QByteArray("exit 1");
    QTest::newRow("exits at once, renames") << false << QByteArray("exit 1");
    QTest::newRow("exits at once with success") << true << QByteArray("exit 0");
    QTest::newRow("never reports")
        << true << QByteArray("echo $$ > \"$VANTROVE_TEST_MARK.pid\"; exec sleep 600");
    QTest::newRow("never reports, renames")
        << false << QByteArray("echo $$ > \"$VANTROVE_TEST_MARK.pid\"; exec sleep 600");
}

// A signed release whose window cannot start is rolled back: the old bundle is put back at the
// install path, started again, and tells why; nothing of the attempt is left.
void TstSwapScript::newVersionDoesNotStart() {
    QFETCH(bool, exchange);
    QFETCH(QByteArray, beforeReady);

    if (!exchange)
        m_noExchange = true;
    QVERIFY(makeApp(m_newApp, "new", "2.0", beforeReady));
    m_plan.readySeconds = 2;
    startScript();
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 1);
    expectWhole("old");
    SETTLED_COMPARE(startsOf(m_mark), (QList<QByteArray>{"new", "old"}), 5000);
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    QCOMPARE(updateFailureInLog(log, "1.0"),
             std::optional<QString>("Mise à jour échouée : la nouvelle version n'a pas démarré ; "
                                    "l'ancienne est remise en place"));
    // A new version that hangs is stopped, not left running beside the old one.
    const QByteArray hung = readFile(m_mark + ".pid");
    if (!hung.isEmpty())
        SETTLED_VERIFY(::kill(pid_t(hung.toLongLong()), 0) != 0, 5000);
}

// The old copy is still there while the new version starts: it goes only once the new one has
// reported that it is up.
void TstSwapScript::oldCopyKeptUntilTheNewVersionIsUp() {
    QVERIFY(makeApp(m_newApp, "new", "2.0",
                    "cat \"${VANTROVE_UPDATE_READY_FILE%/*}/out/Vantrove.app/build\" > "
                    "\"$VANTROVE_TEST_MARK.old\""));
    startScript();
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 0);
    QCOMPARE(readFile(m_mark + ".old"), QByteArray("old"));
    expectWhole("new");
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    QVERIFY(log.contains("réussite : version 2.0"));
}

// The real command where the kernel answers EINVAL to the exchange (as a file system without
// it does): exit status 3 and the system's words, both folders as they were. Plain renames
// still work there.
void TstSwapScript::exchangeCommandWhereTheFileSystemCannot() {
    CliRunner runner(CliRunner::Home::test);
    runner.setTimeout(10000);
    const CliRunner::Result filtered =
        runner.run(VANTROVE_NOEXCHANGE, {VANTROVE_CLI, "exchange", m_newApp, m_running});
    QVERIFY(!filtered.timedOut);
    QCOMPARE(filtered.exitCode, 3);
    QCOMPARE(filtered.errText().trimmed(),
             QString("Échange non pris en charge par le système de fichiers : ") +
                 QString::fromLocal8Bit(std::strerror(EINVAL)));
    QCOMPARE(readFile(m_running + "/build"), QByteArray("old"));
    QCOMPARE(readFile(m_newApp + "/build"), QByteArray("new"));

    // Without the filter the same command exchanges them: the filter made the difference.
    const CliRunner::Result plain = runner.run(VANTROVE_CLI, {"exchange", m_newApp, m_running});
    QVERIFY(!plain.timedOut);
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(readFile(m_running + "/build"), QByteArray("new"));
}

// The whole swap on such a file system: the new version's exchange says it cannot, the script
// renames twice, the new version is in place, runs, and nothing else is left.
void TstSwapScript::renamesWhereTheFileSystemCannotExchange() {
    m_noExchange = true;
    startScript();
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 0);
    const QString refused = "Échange non pris en charge par le système de fichiers\u00a0: " +
                            QString::fromLocal8Bit(std::strerror(EINVAL));
    QVERIFY2(log.contains("échange impossible ici (" + refused + ")\u00a0: deux renommages\n"),
             qPrintable(log));
    QVERIFY(log.contains("ancienne version mise de côté\u00a0: " + m_running + ".old-"));
    QVERIFY(log.contains("réussite : version 2.0"));
    expectWhole("new");
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    QCOMPARE(startsOf(m_mark), QList<QByteArray>{"new"});
}

// A window started by the swap reports once, for itself: the report's file is taken out of the
// environment as the program starts, so that nothing it starts, before or after its report,
// reports in its place (a child that reported before the window was up would have the swap
// keep a version whose window never came).
void TstSwapScript::startReportIsForThisStartOnly() {
    const QString ready = m_case->filePath("ready");
    qputenv(readyFileVariable, ready.toLocal8Bit());
    const QString taken = takeReadyFile();
    QCOMPARE(taken, ready);
    QVERIFY(!qEnvironmentVariableIsSet(readyFileVariable));

    // A program like the new version, started before the report and after it: it would report
    // if it were asked to.
    const QString child = m_case->filePath("child.app");
    QVERIFY(makeApp(child, "child", "2.0"));
    const auto runChild = [&] {
        QProcess process;
        process.start(child + "/bin/vantrove");
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
    };
    runChild();
    QVERIFY(!QFile::exists(ready));

    reportStarted(taken);
    QCOMPARE(readFile(ready), QByteArray::number(QCoreApplication::applicationPid()) + "\n");
    QVERIFY(QFile::remove(ready));
    runChild();
    QVERIFY(!QFile::exists(ready));
    // The child did run each time.
    QCOMPARE(startsOf(m_mark), (QList<QByteArray>{"child", "child"}));

    // Not started by a swap: nothing to take, nothing written.
    QCOMPARE(takeReadyFile(), QString());
    reportStarted(QString());
    QVERIFY(!QFile::exists(ready));
}

// Where the file system cannot exchange, the second rename (the new bundle into place) fails
// for real: the folder it comes from is made immutable. The old bundle goes back and starts.
void TstSwapScript::secondRenameFails() {
    m_noExchange = true;
    const QString out = m_workDir + "/out";
    if (!setImmutable(out, true))
        QSKIP("chattr +i is not possible here");
    m_immutable << out;

    startScript();
    const QString log = finishScript();
    QVERIFY(setImmutable(out, false));

    QCOMPARE(m_script.exitCode(), 1);
    expectWhole("old");
    SETTLED_COMPARE(startsOf(m_mark), QList<QByteArray>{"old"}, 5000);
    QVERIFY(!entriesOf(m_installDir).join(' ').contains(".old-"));
    const std::optional<QString> message = updateFailureInLog(log, "1.0");
    QVERIFY(message);
    QVERIFY2(message->startsWith(
                 "Mise à jour échouée : la nouvelle version n'a pas pu être mise en place ("),
             qPrintable(*message));
    QVERIFY(message->endsWith(") ; l'ancienne est remise en place"));
}

// An install that cannot be replaced (a file attribute, or a folder the user may not write):
// nothing is touched and the old version comes back with the reason.
void TstSwapScript::undeletableInstall() {
    const bool root = ::geteuid() == 0;
    if (root) {
        if (!setImmutable(m_running, true))
            QSKIP("chattr +i is not possible here");
        m_immutable << m_running;
    } else {
        QVERIFY(QFile(m_installDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    startScript();
    const QString log = finishScript();
    if (root)
        QVERIFY(setImmutable(m_running, false));
    else
        QVERIFY(QFile(m_installDir)
                    .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));

    expectWhole("old");
    SETTLED_COMPARE(startsOf(m_mark), QList<QByteArray>{"old"}, 5000);
    const std::optional<QString> message = updateFailureInLog(log, "1.0");
    QVERIFY(message);
    QVERIFY2(
        message->startsWith("Mise à jour échouée : l'installation n'a pas pu être remplacée ("),
        qPrintable(*message));
    QVERIFY(message->endsWith(") ; elle est inchangée"));
}

// A file the user cannot delete in the old copy does not stop the update: the new version runs,
// and the log names what is left over.
void TstSwapScript::undeletableFileInTheOldCopy() {
    if (!setImmutable(m_running + "/bin/vantrove-cli", true))
        QSKIP("chattr +i is not possible here");
    startScript();
    const QString log = finishScript();

    // After the exchange the old copy is where the new bundle was.
    m_immutable << m_newApp + "/bin/vantrove-cli";
    QCOMPARE(m_script.exitCode(), 0);
    expectWhole("new");
    SETTLED_COMPARE(startsOf(m_mark), QList<QByteArray>{"new"}, 5000);
    QVERIFY(log.contains("l'ancienne version n'a pas pu être supprimée : " + m_newApp));
    QCOMPARE(updateFailureInLog(log, "2.0"), std::nullopt);
}

// The install keeps its name and place, whatever the archive calls its bundle.
void TstSwapScript::installsUnderItsOwnName() {
    const QString renamed = m_installDir + "/Vantrove 2.app";
    QVERIFY(QDir().rename(m_running, renamed));
    m_running = m_plan.running = renamed;
    const QString other = m_workDir + "/out/Other.app";
    QVERIFY(QDir().rename(m_newApp, other));
    m_plan.newBundle = other;

    startScript();
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 0);
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove 2.app"});
    expectWhole("new");
    SETTLED_COMPARE(readFile(m_mark), (renamed + "/bin/vantrove").toUtf8(), 5000);
    QCOMPARE(updateFailureInLog(log, "2.0"), std::nullopt);
}

void TstSwapScript::realWindow_data() {
    QTest::addColumn<QString>("platform"); // the window's QT_QPA_PLATFORM
    QTest::addColumn<bool>("kept");

    QTest::newRow("starts") << "offscreen" << true;
    // As a missing QML module would: the program ends before its window is up.
    QTest::newRow("cannot start") << "no-such-platform" << false;
}

// The real window program as the new version: it reports that it is up once its event loop
// runs, and a window that cannot start is rolled back.
void TstSwapScript::realWindow() {
    QFETCH(QString, platform);
    QFETCH(bool, kept);

    const QString window = qEnvironmentVariable("VANTROVE_BINARY_DIR") + "/src/app/vantrove";
    QVERIFY(QFile::exists(window));
    QVERIFY(QFile::remove(m_newApp + "/bin/vantrove"));
    QVERIFY(QFile::copy(window, m_newApp + "/bin/vantrove"));
    m_environment.insert("QT_QPA_PLATFORM", platform);
    // No update check leaves this machine.
    m_environment.insert("VANTROVE_UPDATE_FEED_URL", "http://127.0.0.1:9/latest.json");
    // The version the window is: it reads the log of the swap that started it as its own.
    m_plan.version = currentVersion();
    // A real Qt start, perhaps under a sanitizer on a busy machine.
    m_plan.readySeconds = 30;
    startScript();
    const QString log = finishScript();

    if (kept) {
        QCOMPARE(m_script.exitCode(), 0);
        QCOMPARE(readFile(m_running + "/build"), QByteArray("new"));
        QVERIFY(log.contains("réussite : version " + currentVersion()));
        QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
        // The window runs from the install path; it quits on a termination request.
        const QRegularExpression started("nouvelle version lancée \\(processus (\\d+)\\)");
        const QRegularExpressionMatch match = started.match(log);
        QVERIFY(match.hasMatch());
        const pid_t windowPid = pid_t(match.captured(1).toLongLong());
        QCOMPARE(QFileInfo(QString("/proc/%1/exe").arg(windowPid)).symLinkTarget(),
                 m_running + "/bin/vantrove");
        QCOMPARE(::kill(windowPid, SIGTERM), 0);
        SETTLED_VERIFY(::kill(windowPid, 0) != 0, 20000);
    } else {
        QCOMPARE(m_script.exitCode(), 1);
        expectWhole("old");
        SETTLED_COMPARE(startsOf(m_mark), QList<QByteArray>{"old"}, 5000);
        QCOMPARE(updateFailureInLog(log, "0.0.1"),
                 std::optional<QString>("Mise à jour échouée : la nouvelle version n'a pas "
                                        "démarré ; l'ancienne est remise en place"));
    }
}

// The next start shows the failure once: the log is archived as it is read.
void TstSwapScript::failureIsShownOnce() {
    QVERIFY(QFile::remove(m_newApp + "/bin/vantrove"));
    startScript();
    finishScript();

    const auto first = QCoro::waitFor(takeLastUpdateFailure());
    QCOMPARE(first, std::optional<QString>("Mise à jour échouée : la nouvelle version est "
                                           "incomplète ; l'installation est inchangée"));
    QVERIFY(!QFile::exists(swapLogPath()));
    QVERIFY(QFile::exists(swapLogPath() + ".1"));
    QCOMPARE(QCoro::waitFor(takeLastUpdateFailure()), std::nullopt);
}

// The new version, started by a swap that waits for it, reads a log without an end: it leaves it
// to the swap, whose failure the old version must still be able to show.
void TstSwapScript::logOfASwapUnderWayIsKept() {
    const QString t = "2026-01-01T00:00:00Z ";
    QVERIFY(writeFile(swapLogPath(), (t + "début : version " + currentVersion() + "\n").toUtf8()));

    QCOMPARE(QCoro::waitFor(takeLastUpdateFailure()), std::nullopt);
    QVERIFY(QFile::exists(swapLogPath()));
    QVERIFY(!QFile::exists(swapLogPath() + ".1"));

    QFile log(swapLogPath());
    QVERIFY(log.open(QIODevice::Append));
    log.write((t + "échec : la nouvelle version n'a pas démarré\n").toUtf8());
    log.close();
    QCOMPARE(updateFailureInLog(QString::fromUtf8(readFile(swapLogPath())), "1.0"),
             std::optional<QString>("Mise à jour échouée : la nouvelle version n'a pas démarré"));
}
void TstSwapScript::logDecisions_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("message");

    const QString t = "2026-01-01T00:00:00Z ";
    QTest::newRow("empty") << ""
                           << "1.0"
                           << "";
    QTest::newRow("no start") << t + "l'ancienne version n'a pas pu être supprimée : x\n"
                              << "1.0"
                              << "";
    QTest::newRow("success") << t + "début : version 2.0\n" + t + "réussite : version 2.0\n"
                             << "2.0"
                             << "";
    QTest::newRow("failure") << t + "début : version 2.0\n" + t + "échec : raison (détail)\n"
                             << "1.0"
                             << "Mise à jour échouée : raison (détail)";
    QTest::newRow("an older failure, then a success")
        << t + "début : version 2.0\n" + t + "échec : a\n" + t + "début : version 2.1\n" + t +
               "réussite : version 2.1\n"
        << "2.1"
        << "";
    QTest::newRow("interrupted, new version running") << t + "début : version 2.0\n"
                                                      << "2.0"
                                                      << "";
    QTest::newRow("interrupted, old version running")
        << t + "début : version 2.0\n"
        << "1.0"
        << "Mise à jour échouée : la mise à jour a été interrompue avant la fin ; relance-la "
           "depuis le menu";
}

void TstSwapScript::logDecisions() {
    QFETCH(QString, log);
    QFETCH(QString, running);
    QFETCH(QString, message);
    QCOMPARE(updateFailureInLog(log, running),
             message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

QTEST_GUILESS_MAIN(TstSwapScript)
#include "tst_swapscript.moc"
