// A program that writes the history as `vantrove-cli send` does, through the same SendHistory:
//
//   historyclient COUNT TAG [PAUSE_MS]
//
// makes COUNT sends one after another, each a new row (package com.example.TAG.N) written
// uploading at its start and sent at its end, PAUSE_MS apart. Prints "begun" once the first row
// is written (after "window open" when SendHistory said a window holds the history), then, at
// the end, each warning SendHistory gave, one per line on standard error.
#include "sendhistory.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int count = QByteArray(argv[1]).toInt();
    const QString tag = QString::fromUtf8(argv[2]);
    const int pause = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    QStringList warnings;
    for (int n = 0; n < count; ++n) {
        SendHistory history;
        const bool alone = history.open();
        BuildItem inspected;
        inspected.packageName = QStringLiteral("com.example.%1.%2").arg(tag).arg(n);
        inspected.versionCode = n + 1;
        inspected.filePath = QStringLiteral("/b/%1-%2.aab").arg(tag).arg(n);
        BuildItem row = history.begin(inspected, [](BuildItem found) {
            found.status = BuildItem::Status::uploading;
            found.track = QStringLiteral("internal");
            return found;
        });
        if (n == 0) {
            if (!alone)
                std::printf("window open\n");
            std::printf("begun\n");
            std::fflush(stdout);
        }
        QThread::msleep(pause);
        row.status = BuildItem::Status::sent;
        history.finish(row);
        warnings += history.takeWarnings();
    }
    for (const QString &warning : std::as_const(warnings))
        std::fprintf(stderr, "%s\n", warning.toUtf8().constData());
    return 0;
}
