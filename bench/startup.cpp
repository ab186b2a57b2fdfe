// Start-up over long histories, in two parts.
//
// 1. The history read: Storage::load over 10,000 and 100,000 rows, against the floor of reading
//    and parsing the same file as plain JSON in the same run.
// 2. The real window over 10,000 and 100,000 rows of 50 and 2,000 apps, started as the shell
//    starts it (window shown, then the model started): the time until the window is mapped and
//    until the first rows are drawn, the interface thread's longest stall from the mapping until
//    three seconds after the rows (the worst lateness of a 5 ms timer, and the CPU time the
//    interface thread spent in it: on a loaded machine the lateness is mostly waiting for a
//    core), the time a package filter
//    takes to be drawn, and the CPU the whole process (every thread) uses over 10 s of rest.
//    The empty history, in the same run, is the baseline.
//
// Arguments, all optional: cases as ROWS:APPS (e.g. 10000:50), to run only those; --skip-read
// leaves part 1 out; --idle=SECONDS changes the rest measured. A case whose rows are not drawn
// within 120 s is reported as such (a stall longer than that cannot be cut short).
#include "appmodel.h"
#include "history.h"
#include "mainwindow.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int readRounds = 3;
constexpr int tickMs = 5;
constexpr int rowsTimeoutMs = 120000;

// CPU milliseconds of the calling thread.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU seconds of the whole process, every thread.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QList<BuildItem> historyOf(int rows, int apps) {
    QList<BuildItem> items = benchHistory(rows);
    for (int i = 0; i < items.size(); ++i)
        items[i].packageName = QStringLiteral("com.example.app%1").arg(i % qMax(apps, 1));
    return items;
}

QString ms(double value) {
    return value < 0 ? QStringLiteral("    -") : QString::number(value, 'f', 1);
}

void readPart(QTextStream &out) {
    for (const int rows : {10000, 100000}) {
        if (Storage::save(historyOf(rows, 50)))
            return;
        const QString path = Storage::filePath();
        QList<double> parse, load;
        for (int round = 0; round < readRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return;
            const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
            parse.append(timer.nsecsElapsed() / 1e6);
            if (array.size() != rows)
                return;
            timer.restart();
            const QList<BuildItem> items = Storage::load().items;
            load.append(timer.nsecsElapsed() / 1e6);
            if (items.size() != rows)
                return;
        }
        out << "history read, " << rows << " rows (" << QFile(path).size() / 1024
            << " KiB), median of " << readRounds << ": JSON parse (floor) " << ms(median(parse))
            << " ms, Storage::load " << ms(median(load)) << " ms ("
            << QString::number(median(load) / median(parse), 'f', 2) << "x floor)\n";
        out.flush();
    }
}

struct WindowRun {
    double mapped = -1;    // ms from show() until the window is exposed
    double rowsShown = -1; // ms from show() until a frame with rows was drawn
    double stall = -1;     // longest lateness of the probe after the mapping
    double stallCpu = -1;  // the interface thread's CPU time during that stall
    double filter = -1;    // ms from setting a package filter until the next frame
    double unfilter = -1;  // the same, for clearing it
    double idleCpu = -1;   // share of one core over the rest
};

// Waits, in the event loop, for the next frame drawn; false when none comes within 2 s.
bool nextFrame(QQuickWindow *window) {
    bool drawn = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    window->requestUpdate();
    const bool ok = QTest::qWaitFor([&drawn] { return drawn; }, 2000);
    QObject::disconnect(connection);
    return ok;
}

WindowRun runWindow(int rows, int apps, int idleSeconds) {
    WindowRun run;
    if (Storage::save(historyOf(rows, apps)))
        return run;

    QQmlEngine engine;
    AppModel model(Updater::InstallTarget{std::nullopt, [] {}});
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return run;
    QObject *list = window->findChild<QObject *>(QStringLiteral("buildList"));
    auto shownRows = [list] { return list ? list->property("count").toInt() : 0; };

    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    bool probing = false;
    double longest = 0;
    double longestCpu = 0;
    double tickCpu = threadCpuMs();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(tickMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double late = sinceTick.nsecsElapsed() / 1e6 - tickMs;
        const double cpu = threadCpuMs();
        if (probing && late > longest) {
            longest = late;
            longestCpu = cpu - tickCpu;
        }
        tickCpu = cpu;
        sinceTick.restart();
    });
    bool rowsDrawn = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] {
        if (!rowsDrawn && shownRows() > 0) {
            rowsDrawn = true;
            run.rowsShown = clock.nsecsElapsed() / 1e6;
        }
    });

    // As the shell does: the window shown, then the start-up.
    clock.start();
    probe.start();
    sinceTick.start();
    window->show();
    startForWindow(model, *window);
    if (!QTest::qWaitForWindowExposed(window.get(), rowsTimeoutMs))
        return run;
    run.mapped = clock.nsecsElapsed() / 1e6;
    sinceTick.restart();
    probing = true;
    if (rows > 0) {
        if (!QTest::qWaitFor([&] { return rowsDrawn; }, rowsTimeoutMs))
            return run;
    } else {
        nextFrame(window.get());
        run.rowsShown = clock.nsecsElapsed() / 1e6;
    }
    QTest::qWait(3000);
    probing = false;
    run.stall = longest;
    run.stallCpu = longestCpu;

    if (rows > 0) {
        QElapsedTimer timer;
        timer.start();
        model.setFilterPackage(QStringLiteral("com.example.app1"));
        if (nextFrame(window.get()))
            run.filter = timer.nsecsElapsed() / 1e6;
        timer.restart();
        model.setFilterPackage(std::nullopt);
        if (nextFrame(window.get()))
            run.unfilter = timer.nsecsElapsed() / 1e6;
    }

    // Rest: nothing in this program runs but the window itself.
    probe.stop();
    QTest::qWait(1000);
    const double before = cpuSeconds();
    QElapsedTimer rest;
    rest.start();
    QTest::qWait(idleSeconds * 1000);
    run.idleCpu = 100.0 * (cpuSeconds() - before) / (rest.nsecsElapsed() / 1e9);
    window.reset();
    return run;
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    useBenchEnvironment(home);
    // The window is measured on the display given (e.g. under Xvfb), else offscreen.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);

    QList<std::pair<int, int>> cases;
    bool skipRead = false;
    int idleSeconds = 10;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QStringLiteral("--skip-read")) {
            skipRead = true;
        } else if (argument.startsWith(QStringLiteral("--idle="))) {
            idleSeconds = argument.mid(7).toInt();
        } else {
            const QStringList parts = argument.split(u':');
            if (parts.size() != 2)
                return 2;
            cases.append({parts.at(0).toInt(), parts.at(1).toInt()});
        }
    }
    if (cases.isEmpty())
        cases = {{10000, 50}, {10000, 2000}, {100000, 50}, {100000, 2000}};

    QTextStream out(stdout);
    if (!skipRead)
        readPart(out);

    out << "window (" << QGuiApplication::platformName() << "), times in ms from show():\n";
    out << "  rows    apps   mapped  rows drawn  longest stall (its CPU)  filter  unfilter  idle CPU %\n";
    out.flush();
    const WindowRun empty = runWindow(0, 0, idleSeconds);
    auto line = [&out](int rows, int apps, const WindowRun &run) {
        out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(rows, 6)
                   .arg(apps, 6)
                   .arg(ms(run.mapped), 8)
                   .arg(run.rowsShown < 0 ? QStringLiteral("> %1").arg(rowsTimeoutMs)
                                          : ms(run.rowsShown),
                        11)
                   .arg(ms(run.stall), 14)
                   .arg(QStringLiteral("(%1)").arg(ms(run.stallCpu)), 10)
                   .arg(ms(run.filter), 7)
                   .arg(ms(run.unfilter), 9)
                   .arg(run.idleCpu < 0 ? QStringLiteral("-")
                                        : QString::number(run.idleCpu, 'f', 2),
                        11);
        out.flush();
    };
    line(0, 0, empty);
    for (const auto &[rows, apps] : cases) {
        const WindowRun run = runWindow(rows, apps, idleSeconds);
        line(rows, apps, run);
        if (run.mapped > 0 && empty.mapped > 0)
            out << "    mapped " << QString::number(run.mapped / empty.mapped, 'f', 2)
                << "x the empty history\n";
    }
    return 0;
}
