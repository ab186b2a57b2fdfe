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
//    The empty history, in the same run, is the baseline. Each window is a program of its own
//    (this one, started again for one case), so that every case pays the start-up of Qt Quick
//    as a user's window does, and its resident memory once the rows are in (VmRSS) and peak
//    (from wait4) are its own; goal: 100,000 rows within 2.5 times the empty window's memory.
//
// Arguments, all optional: cases as ROWS:APPS (e.g. 10000:50), to run only those; --skip-read
// leaves part 1 out; --idle=SECONDS changes the rest measured. A case whose rows are not drawn
// within 120 s is reported as such (a stall longer than that cannot be cut short).
#include "appmodel.h"
#include "childprocess.h"
#include "measure.h"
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
    qint64 residentKiB = -1; // VmRSS once the rows are drawn and the rest is over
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

// The history file is made beforehand, by another program: this one never holds its rows but in
// its window.
WindowRun runWindow(int rows, int idleSeconds) {
    WindowRun run;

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
    run.residentKiB = statusKiB("VmRSS");
    window.reset();
    return run;
}


QString caseText(int rows, int apps) {
    return QStringLiteral("%1:%2").arg(rows).arg(apps);
}

// One window, in this program started again: its line of figures, then its memory for the
// parent ("@ mapped residentKiB").
int windowChild(int rows, int apps, int idleSeconds) {
    QTextStream out(stdout);
    const WindowRun run = runWindow(rows, idleSeconds);
    out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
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
               .arg(run.idleCpu < 0 ? QStringLiteral("-") : QString::number(run.idleCpu, 'f', 2),
                    11)
               .arg(run.residentKiB / 1024, 9);
    out << "@ " << run.mapped << ' ' << run.residentKiB << '\n';
    return run.mapped < 0 ? 1 : 0;
}

struct ChildRun {
    ChildUsage usage;
    QByteArray output;
};

ChildRun runSelf(const QStringList &arguments, const QString &outputPath) {
    ChildRun run;
    run.usage = runChild(QCoreApplication::applicationFilePath(), arguments,
                         QProcessEnvironment::systemEnvironment(), outputPath);
    QFile output(outputPath);
    if (output.open(QIODevice::ReadOnly))
        run.output = output.readAll();
    return run;
}

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir home;
    // A child started by the parent below uses the parent's folder.
    if (qEnvironmentVariableIsEmpty("VANTROVE_BENCH_CHILD")) {
        useBenchEnvironment(home);
        qputenv("VANTROVE_BENCH_CHILD", "1");
    }
    // The window is measured on the display given (e.g. under Xvfb), else offscreen.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
    QApplication app(argc, argv);

    QList<std::pair<int, int>> cases;
    bool skipRead = false;
    int idleSeconds = 10;
    QStringList arguments = app.arguments().mid(1);
    // The parts a child does: --read, --make=ROWS:APPS, --window=ROWS:APPS.
    if (arguments.value(0) == QStringLiteral("--read")) {
        QTextStream out(stdout);
        readPart(out);
        return 0;
    }
    for (const QString &argument : std::as_const(arguments)) {
        if (argument == QStringLiteral("--skip-read")) {
            skipRead = true;
        } else if (argument.startsWith(QStringLiteral("--idle="))) {
            idleSeconds = argument.mid(7).toInt();
        } else {
            const QString value = argument.section(u'=', -1);
            const QStringList parts = value.split(u':');
            if (parts.size() != 2)
                return 2;
            const int rows = parts.at(0).toInt();
            const int apps = parts.at(1).toInt();
            if (argument.startsWith(QStringLiteral("--make=")))
                return Storage::save(historyOf(rows, apps)) ? 1 : 0;
            if (argument.startsWith(QStringLiteral("--window=")))
                return windowChild(rows, apps, idleSeconds);
            cases.append({rows, apps});
        }
    }
    if (cases.isEmpty())
        cases = {{10000, 50}, {10000, 2000}, {100000, 50}, {100000, 2000}};

    QTextStream out(stdout);
    const QString outputPath = home.filePath(QStringLiteral("child.txt"));
    if (!skipRead) {
        const ChildRun read = runSelf({QStringLiteral("--read")}, outputPath);
        out << read.output;
    }

    out << "window (" << QGuiApplication::platformName()
        << "), one program each, times in ms from show():\n";
    out << "  rows    apps   mapped  rows drawn  longest stall (its CPU)  filter  unfilter  idle "
           "CPU %  RSS MiB\n";
    out.flush();
    double emptyMapped = -1;
    qint64 emptyResident = -1;
    const QString idle = QStringLiteral("--idle=%1").arg(idleSeconds);
    QList<std::pair<int, int>> all = {{0, 0}};
    all.append(cases);
    for (const auto &[rows, apps] : all) {
        QFile::remove(Storage::filePath());
        if (rows > 0 &&
            !runSelf({QStringLiteral("--make=") + caseText(rows, apps)}, outputPath).usage.ok) {
            out << "  " << rows << " rows: the history could not be made\n";
            continue;
        }
        const ChildRun window =
            runSelf({idle, QStringLiteral("--window=") + caseText(rows, apps)}, outputPath);
        double mapped = -1;
        qint64 resident = -1;
        for (const QByteArray &text : window.output.split('\n')) {
            if (text.startsWith("@ ")) {
                const QList<QByteArray> fields = text.mid(2).split(' ');
                mapped = fields.value(0).toDouble();
                resident = fields.value(1).toLongLong();
            } else if (!text.isEmpty()) {
                out << text << '\n';
            }
        }
        out << "    whole program: CPU " << QString::number(window.usage.cpuSeconds, 'f', 2)
            << " s, peak " << QString::number(window.usage.peakMiB, 'f', 1) << " MiB\n";
        if (rows == 0) {
            emptyMapped = mapped;
            emptyResident = resident;
        } else if (mapped > 0 && emptyMapped > 0 && resident > 0 && emptyResident > 0) {
            const double memory = double(resident) / double(emptyResident);
            out << "    mapped " << QString::number(mapped / emptyMapped, 'f', 2)
                << "x the empty history; memory " << QString::number(memory, 'f', 2)
                << "x the empty window"
                << (rows >= 100000 && memory > 2.5 ? "  MISSED (goal 2.5x)" : "") << "\n";
        }
        out.flush();
    }
    return 0;
}
