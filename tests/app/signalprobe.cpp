// A program whose interface thread is held up: it answers termination signals as the
// application does, then blocks its main thread without running the event loop. Its last words
// write the file named by its first argument. Prints "ready" once the handlers are in place.
#include "quitonsignal.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString marker = QString::fromLocal8Bit(argv[1]);
    quitOnTerminationSignals(app);
    setLastWordsBeforeExit([marker] {
        QFile file(marker);
        if (file.open(QIODevice::WriteOnly))
            file.write("flushed\n");
    });
    std::printf("ready\n");
    std::fflush(stdout);
    // Busy for far longer than any test waits: only a signal ends it.
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return QCoreApplication::exec();
}
