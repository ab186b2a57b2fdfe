// The swap script, run for real by bash on real folders: killed at each step, and made to fail
// at each check, it always leaves a whole, runnable bundle at the install path, and the next
// start reads from its log why an update failed.

#include "shellword.h"
#include "swapscript.h"
#include "updatefixtures.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace Updater;
using namespace UpdateFixtures;

namespace {

// Stands in for mv and rm on the script's PATH: at the chosen call it signals the script before
// or after running the real tool. SWAP_TEST_KILL is "<tool>:<call>:<before|after>:<signal>".
const QByteArray wrapper = R"(#!/bin/bash
name=${0##*/}
count="$SWAP_TEST_DIR/$name.count"
n=$(( $(cat "$count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$count"
IFS=: read -r tool call when signal <<<"${SWAP_TEST_KILL:-}"
script=$(cat "$SWAP_TEST_DIR/script.pid")
if [ "$tool" = "$name" ] && [ "$call" = "$n" ] && [ "$when" = before ]; then
    kill -"$signal" "$script"; sleep 0.3; exit 1
fi
/usr/bin/"$name" "$@"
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
    void refusedSwaps_data();
    void refusedSwaps();
    void undeletableInstall();
    void undeletableFileInTheOldCopy();
    void installsUnderItsOwnName();
    void failureIsShownOnce();
    void logDecisions_data();
    void logDecisions();

private:
    void startOldProcess();
    void startScript(const QByteArray &killSpec = {});
    QString finishScript();
    void expectWhole(const QByteArray &build);

    std::unique_ptr<QTemporaryDir> m_case;
    QString m_installDir;
    QString m_running;
    QString m_workDir;
    QString m_newApp;
    QString m_mark;
    QString m_wrapDir;
    SwapPlan m_plan;
    QProcess m_old;    // the program that has to quit first
    QProcess m_script; // bash running the swap
    QStringList m_immutable;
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
    m_mark = m_case->filePath("started");
    qputenv(markVariable, m_mark.toLocal8Bit());
    m_wrapDir = m_case->filePath("wrap");
    QVERIFY(writeFile(m_wrapDir + "/mv", wrapper, true));
    QVERIFY(writeFile(m_wrapDir + "/rm", wrapper, true));
    QFile::remove(swapLogPath());
    QFile::remove(swapLogPath() + ".1");

    m_plan = {};
    m_plan.newBundle = m_newApp;
    m_plan.running = m_running;
    m_plan.target = m_running;
    m_plan.workDir = m_workDir;
    m_plan.logPath = swapLogPath();
    m_plan.version = "2.0";
    m_plan.waitSeconds = 10;
    m_immutable.clear();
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", m_wrapDir + ":" + environment.value("PATH"));
    environment.insert("SWAP_TEST_DIR", m_case->path());
    environment.insert("SWAP_TEST_KILL", QString::fromUtf8(killSpec));
    m_script.setProcessEnvironment(environment);
    m_script.start("/bin/bash", {script});
    QVERIFY(m_script.waitForStarted());
    QVERIFY(writeFile(m_case->filePath("script.pid"), QByteArray::number(m_script.processId())));
}

// Lets the old program quit and waits for the script; returns the log.
QString TstSwapScript::finishScript() {
    if (m_old.state() != QProcess::NotRunning) {
        m_old.kill();
        m_old.waitForFinished();
    }
    if (m_script.state() != QProcess::NotRunning && !m_script.waitForFinished(30000))
        qWarning("the swap script did not end");
    return QString::fromUtf8(readFile(swapLogPath()));
}

void TstSwapScript::expectWhole(const QByteArray &build) {
    QCOMPARE(readFile(m_running + "/build"), build);
    QVERIFY(runsFrom(m_running, m_case->filePath("check")));
}

void TstSwapScript::killedAtEachStep_data() {
    QTest::addColumn<QByteArray>("killSpec"); // empty: killed while it waits
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<QString>("message"); // at the next start of what is installed

    const QString interrupted = "Mise à jour échouée : la mise à jour a été interrompue avant "
                                "la fin ; relancez-la depuis le menu";
    QTest::newRow("during the wait, SIGKILL") << QByteArray() << QByteArray("old") << interrupted;
    // A logout's request between the renames waits until the install is whole again.
    QTest::newRow("between the renames, SIGTERM")
        << QByteArray("mv:1:after:TERM") << QByteArray("new") << QString();
    QTest::newRow("between the renames, SIGINT")
        << QByteArray("mv:1:after:INT") << QByteArray("new") << QString();
    QTest::newRow("after the renames, SIGKILL")
        << QByteArray("mv:2:after:KILL") << QByteArray("new") << QString();
    QTest::newRow("after the renames, SIGTERM")
        << QByteArray("mv:2:after:TERM") << QByteArray("new") << QString();
    QTest::newRow("while deleting the old copy, SIGKILL")
        << QByteArray("rm:1:before:KILL") << QByteArray("new") << QString();
}

void TstSwapScript::killedAtEachStep() {
    QFETCH(QByteArray, killSpec);
    QFETCH(QByteArray, installed);
    QFETCH(QString, message);

    startScript(killSpec);
    if (killSpec.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(readFile(swapLogPath()).contains("début"), 10000);
        ::kill(pid_t(m_script.processId()), SIGKILL);
        QVERIFY(m_script.waitForFinished(10000));
    }
    const QString log = finishScript();

    expectWhole(installed);
    QCOMPARE(updateFailureInLog(log, installed == "new" ? "2.0" : "1.0"),
             message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void TstSwapScript::refusedSwaps_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("restarted");

    const QString incomplete = "la nouvelle version est incomplète ; l'installation est inchangée";
    QTest::newRow("bin/vantrove not executable") << "not executable" << incomplete << true;
    QTest::newRow("bin/vantrove missing") << "missing" << incomplete << true;
    QTest::newRow("Vantrove.app a symbolic link") << "symlink" << incomplete << true;
    QTest::newRow("bin a symbolic link") << "bin symlink" << incomplete << true;
    QTest::newRow("old version does not quit")
        << "no quit"
        << "l'ancienne version (processus %1) ne s'est pas arrêtée en 1 s ; l'installation est "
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
    if (fault == "no quit")
        QVERIFY(m_script.waitForFinished(20000));
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 1);
    expectWhole("old");
    QCOMPARE(entriesOf(m_installDir), QStringList{"Vantrove.app"});
    if (restarted) {
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_mark), (m_running + "/bin/vantrove").toUtf8(), 10000);
    } else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_mark));
    }
    QCOMPARE(updateFailureInLog(log, "1.0"),
             std::optional<QString>("Mise à jour échouée : " + reason));
}

// An install that cannot be renamed (a file attribute, or a folder the user may not write):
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
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_mark), (m_running + "/bin/vantrove").toUtf8(), 10000);
    const std::optional<QString> message = updateFailureInLog(log, "1.0");
    QVERIFY(message);
    QVERIFY2(message->startsWith("Mise à jour échouée : l'installation n'a pas pu être renommée ("),
             qPrintable(*message));
    QVERIFY(message->endsWith(") ; elle est inchangée"));
}

// A file the user cannot delete in the old copy does not stop the update: the old copy is set
// aside whole, the new version runs, and the log names what is left over.
void TstSwapScript::undeletableFileInTheOldCopy() {
    if (!setImmutable(m_running + "/bin/vantrove-cli", true))
        QSKIP("chattr +i is not possible here");
    startScript();
    const QString log = finishScript();

    const QStringList entries = entriesOf(m_installDir);
    QCOMPARE(entries.size(), 2);
    const QString aside = m_installDir + "/" + entries.last();
    QVERIFY2(entries.last().startsWith("Vantrove.app.old-"), qPrintable(entries.last()));
    m_immutable << aside + "/bin/vantrove-cli";
    expectWhole("new");
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_mark), (m_running + "/bin/vantrove").toUtf8(), 10000);
    QVERIFY(log.contains("l'ancienne version n'a pas pu être supprimée : " + aside));
    QCOMPARE(updateFailureInLog(log, "2.0"), std::nullopt);
}

void TstSwapScript::installsUnderItsOwnName() {
    const QString other = m_workDir + "/out/Other.app";
    QVERIFY(QDir().rename(m_newApp, other));
    m_plan.newBundle = other;
    m_plan.target = m_installDir + "/Other.app";

    startScript();
    const QString log = finishScript();

    QCOMPARE(m_script.exitCode(), 0);
    QCOMPARE(entriesOf(m_installDir), QStringList{"Other.app"});
    QCOMPARE(readFile(m_plan.target + "/build"), QByteArray("new"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_mark), (m_plan.target + "/bin/vantrove").toUtf8(), 10000);
    QCOMPARE(updateFailureInLog(log, "2.0"), std::nullopt);
}

// The next start shows the failure once: the log is archived as it is read.
void TstSwapScript::failureIsShownOnce() {
    QVERIFY(QFile::remove(m_newApp + "/bin/vantrove"));
    startScript();
    finishScript();

    const auto first = QCoro::waitFor(takeLastUpdateFailure());
    QCOMPARE(first, std::optional<QString>("Mise à jour échouée : la nouvelle version est "
                                           "incomplète ; l'installation est inchangée"));
    QVERIFY(!QFile::exists(swapLogPath()));
    QVERIFY(QFile::exists(swapLogPath() + ".1"));
    QCOMPARE(QCoro::waitFor(takeLastUpdateFailure()), std::nullopt);
}

void TstSwapScript::logDecisions_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("message");

    const QString t = "2026-01-01T00:00:00Z ";
    QTest::newRow("empty") << ""
                           << "1.0"
                           << "";
    QTest::newRow("no start") << t + "l'ancienne version n'a pas pu être supprimée : x\n"
                              << "1.0"
                              << "";
    QTest::newRow("success") << t + "début : version 2.0\n" + t + "réussite : version 2.0\n"
                             << "2.0"
                             << "";
    QTest::newRow("failure") << t + "début : version 2.0\n" + t + "échec : raison (détail)\n"
                             << "1.0"
                             << "Mise à jour échouée : raison (détail)";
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
        << "Mise à jour échouée : la mise à jour a été interrompue avant la fin ; relancez-la "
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
