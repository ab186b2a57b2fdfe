// The history read and written by whole programs, as a user meets them, each against jq on the
// same file in the same run:
//
// - `vantrove-cli history` (every row printed, compact) against `jq -c '.[]'`; goal: at most
//   1.2 times jq's time and, from 100,000 rows, its peak memory;
// - one row laid on the history by a program of its own (Storage::apply: the file read under its
//   lock, the change laid on, written, synced and renamed) against `jq -c .` reading the file and
//   writing it out; goal: at most 1.5 times jq's time.
//
// Times are medians of a few rounds; CPU (every thread) and peak resident size come from wait4
// (a child's peak includes the size of this process when it was spawned, kept small).
// A figure past its goal is followed by "MISSED". Arguments, all optional: row counts (default
// 10000 and 100000).
#include "childprocess.h"
#include "history.h"
#include "historychanges.h"
#include "storage.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int rounds = 5;

struct Medians {
    double seconds = 0;
    double cpu = 0;
    double peak = 0;
    bool ok = true;
};

template <typename Run>
Medians medianOf(Run run) {
    QList<double> seconds, cpu, peak;
    Medians result;
    for (int round = 0; round < rounds; ++round) {
        const ChildUsage usage = run();
        result.ok = result.ok && usage.ok;
        seconds.append(usage.seconds);
        cpu.append(usage.cpuSeconds);
        peak.append(usage.peakMiB);
    }
    result.seconds = median(seconds);
    result.cpu = median(cpu);
    result.peak = median(peak);
    return result;
}

// The child's part: one row of the history replaced, as `vantrove-cli send` does at each step.
int applyOne(const QString &id) {
    BuildItem row;
    row.id = QUuid::fromString(id);
    row.packageName = QStringLiteral("com.example.changed");
    row.filePath = QStringLiteral("/home/dev/builds/changed.aab");
    row.track = QStringLiteral("internal");
    row.status = BuildItem::Status::sent;
    row.date = QDateTime::currentDateTimeUtc();
    row.date = row.date.addMSecs(-row.date.time().msec());
    HistoryChanges change;
    change.update(row);
    return Storage::apply(change) ? 1 : 0;
}

QString line(const char *what, const Medians &ours, const Medians &anchor, double goal,
             bool memoryGoal) {
    const double time = ours.seconds / anchor.seconds;
    const double memory = ours.peak / anchor.peak;
    QString text = QStringLiteral("    %1: %2 s (CPU %3 s, peak %4 MiB) against %5 s (CPU %6 s, "
                                  "peak %7 MiB): %8x the time")
                       .arg(QLatin1String(what))
                       .arg(ours.seconds, 0, 'f', 3)
                       .arg(ours.cpu, 0, 'f', 3)
                       .arg(ours.peak, 0, 'f', 1)
                       .arg(anchor.seconds, 0, 'f', 3)
                       .arg(anchor.cpu, 0, 'f', 3)
                       .arg(anchor.peak, 0, 'f', 1)
                       .arg(time, 0, 'f', 2);
    if (time > goal)
        text += QStringLiteral("  MISSED (goal %1x)").arg(goal);
    text += QStringLiteral(", %1x the CPU, %2x the memory").arg(ours.cpu / anchor.cpu, 0, 'f', 2)
                .arg(memory, 0, 'f', 2);
    if (memoryGoal && memory > goal)
        text += QStringLiteral("  MISSED (goal %1x)").arg(goal);
    if (!ours.ok || !anchor.ok)
        text += QStringLiteral("  (a run failed)");
    return text + QLatin1Char('\n');
}

// The child's part: the history of `count` rows written; the id of its middle row printed.
int makeHistory(int count) {
    const QList<BuildItem> rows = benchHistory(count);
    if (Storage::save(rows))
        return 1;
    QTextStream(stdout) << rows.at(count / 2).id.toString(QUuid::WithoutBraces) << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QStringLiteral("--apply"))
        return applyOne(arguments.at(1));
    if (arguments.size() == 2 && arguments.at(0) == QStringLiteral("--make"))
        return makeHistory(arguments.at(1).toInt());

    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);

    QList<int> counts;
    for (const QString &argument : arguments)
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {10000, 100000};

    QTextStream out(stdout);
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) {
        out << "historyprocess: jq not found, no anchor to measure against\n";
        return 1;
    }
    const QString cli = QStringLiteral(VANTROVE_CLI_PATH);
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = home.filePath(QStringLiteral("copy.json"));
    for (const int count : counts) {
        // Made by a child: a child's peak counts the memory of the process it was spawned from,
        // which must not hold the rows.
        const QString idFile = home.filePath(QStringLiteral("id.txt"));
        if (!runChild(self, {QStringLiteral("--make"), QString::number(count)}, environment, idFile)
                 .ok)
            return 1;
        QFile idText(idFile);
        if (!idText.open(QIODevice::ReadOnly))
            return 1;
        const QString id = QString::fromLatin1(idText.readAll().trimmed());
        const QString file = Storage::filePath();
        out << "historyprocess: " << count << " rows (" << QFile(file).size() / 1024
            << " KiB), median of " << rounds << " runs\n";
        const Medians jqRows =
            medianOf([&] { return runChild(jq, {QStringLiteral("-c"), QStringLiteral(".[]"), file},
                                           environment); });
        const Medians history = medianOf(
            [&] { return runChild(cli, {QStringLiteral("history")}, environment); });
        // Below 100,000 rows the memory is mostly the Qt libraries' own: the goal is for long
        // histories.
        out << line("vantrove-cli history against jq -c '.[]'", history, jqRows, 1.2,
                    count >= 100000);
        const Medians jqCopy = medianOf([&] {
            return runChild(jq, {QStringLiteral("-c"), QStringLiteral("."), file}, environment,
                            copy);
        });
        const Medians apply = medianOf(
            [&] { return runChild(self, {QStringLiteral("--apply"), id}, environment); });
        out << line("one row laid on it against jq -c . to a file", apply, jqCopy, 1.5, false);
        out.flush();
    }
    return 0;
}
