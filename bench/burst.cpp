// Bundles handed to the real window over a long history, as a drop or a second start hands them
// over (through the intake, in this process): how late the interface thread answers (the worst
// lateness of a 5 ms timer, what a window manager's ping meets), how many times the history is
// saved and how many bytes those saves write, against the same window at rest and the
// size of the history file, in the same run.
//
// Goals: 200 files into 100,000 rows answered within 200 ms, at most 2 saves, at most 3 times
// the file's size written; one file into 100,000 rows saved once. A figure past its goal is
// followed by "MISSED".
//
// Arguments, all optional: ROWS:FILES cases (e.g. 100000:200); default 100000:200, 100000:1 and
// 10000:200. The bundles are copies of one real bundle of the fixtures.
#include "appmodel.h"
#include "history.h"
#include "mainwindow.h"
#include "savecount.h"
#include "storage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int tickMs = 5;
constexpr int settleMs = 2000;
constexpr int burstTimeoutMs = 600000;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The worst lateness of a 5 ms timer on this thread while it runs.
class Probe {
public:
    Probe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = qMax(m_worst, m_since.nsecsElapsed() / 1e6 - tickMs);
            m_since.restart();
        });
    }
    void start() {
        m_worst = 0;
        m_since.start();
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return m_worst;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_worst = 0;
};

struct Run {
    bool ok = false;
    double rest = -1;  // worst lateness at rest, before the burst
    double worst = -1; // during the burst, until the last save is on disk
    double inList = -1; // ms until every row is in the list
    double onDisk = -1; // ms until the history holds them
    int saves = -1;
    qint64 written = -1;
    qint64 fileSize = -1;
    double cpu = -1;
};

QList<QUrl> bundles(const QString &folder, int count) {
    const QString source = QStringLiteral(VANTROVE_FIXTURES_DIR "/brickgame-2019.aab");
    QDir().mkpath(folder);
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/bundle-%2.aab").arg(folder).arg(i);
        if (!QFile::exists(path) && !QFile::copy(source, path))
            return {};
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

Run runBurst(int rows, const QList<QUrl> &urls) {
    Run run;
    QDir(Storage::folderPath()).removeRecursively();
    if (Storage::save(benchHistory(rows)))
        return run;
    QQmlEngine engine;
    AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return run;
    window->show();
    startForWindow(model, *window);
    if (!QTest::qWaitForWindowExposed(window.get(), 120000) ||
        !QTest::qWaitFor([&model] { return !model.isLoadingHistory(); }, 120000) ||
        !model.waitUntilSaved(std::chrono::seconds(60)))
        return run;
    Probe probe;
    probe.start();
    QTest::qWait(settleMs);
    run.rest = probe.stop();

    SaveCount saves(Storage::folderPath());
    if (!saves.isWatching())
        return run;
    const double cpuBefore = cpuSeconds();
    const int expected = rows + int(urls.size());
    QElapsedTimer clock;
    clock.start();
    probe.start();
    model.intake()->takeIn(urls);
    if (!QTest::qWaitFor([&] { return model.itemCount() == expected && !model.intake()->isBusy(); },
                         burstTimeoutMs))
        return run;
    run.inList = clock.nsecsElapsed() / 1e6;
    // Saved off the interface thread: the timer keeps running meanwhile.
    if (!QTest::qWaitFor(
            [&model] { return model.waitUntilSaved(std::chrono::milliseconds(0)); },
            burstTimeoutMs))
        return run;
    run.onDisk = clock.nsecsElapsed() / 1e6;
    QTest::qWait(200);
    run.worst = probe.stop();
    run.cpu = cpuSeconds() - cpuBefore;
    run.saves = saves.saves();
    run.written = saves.bytes();
    run.fileSize = QFile(Storage::filePath()).size();
    run.ok = Storage::read().size() == expected;
    return run;
}

QString ms(double value) {
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', 1);
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    useBenchEnvironment(home);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);

    QList<std::pair<int, int>> cases;
    for (const QString &argument : app.arguments().mid(1)) {
        const QStringList parts = argument.split(u':');
        if (parts.size() != 2)
            return 2;
        cases.append({parts.at(0).toInt(), parts.at(1).toInt()});
    }
    if (cases.isEmpty())
        cases = {{100000, 200}, {100000, 1}, {10000, 200}};

    QTextStream out(stdout);
    out << "burst: files handed to the window (" << QGuiApplication::platformName()
        << ") through its intake\n";
    int status = 0;
    for (const auto &[rows, files] : cases) {
        const QList<QUrl> urls = bundles(home.filePath(QStringLiteral("bundles")), files);
        if (urls.size() != files)
            return 1;
        const Run run = runBurst(rows, urls);
        if (!run.ok) {
            out << "  " << files << " files into " << rows << " rows: did not complete\n";
            status = 1;
            continue;
        }
        const bool goals = rows >= 100000;
        const bool pingMissed = goals && files >= 200 && run.worst > 200;
        const bool savesMissed = goals && (files == 1 ? run.saves != 1 : run.saves > 2);
        const double ratio = double(run.written) / double(run.fileSize);
        const bool bytesMissed = goals && files >= 200 && ratio > 3;
        out << "  " << files << " files into " << rows << " rows (history "
            << run.fileSize / 1024 << " KiB):\n";
        out << "    worst lateness of the interface thread: " << ms(run.worst) << " ms (at rest "
            << ms(run.rest) << " ms)" << (pingMissed ? "  MISSED (goal 200 ms)" : "") << "\n";
        out << "    rows in the list after " << ms(run.inList) << " ms, on disk after "
            << ms(run.onDisk) << " ms, CPU " << QString::number(run.cpu, 'f', 2) << " s\n";
        out << "    saves: " << run.saves
            << (savesMissed ? (files == 1 ? "  MISSED (goal 1)" : "  MISSED (goal at most 2)") : "")
            << "; written " << run.written / 1024 << " KiB, "
            << QString::number(ratio, 'f', 2) << "x the file"
            << (bytesMissed ? "  MISSED (goal at most 3x)" : "") << "\n";
        out.flush();
    }
    return status;
}
