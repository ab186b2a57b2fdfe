#include "commandrun.h"

#include <QCoreApplication>
#include <exception>

namespace CommandRun {

namespace {

QCoro::Task<void> awaitJob(QCoro::Task<void> job, bool &done, std::exception_ptr &escaped) {
    try {
        co_await job;
    } catch (...) {
        escaped = std::current_exception();
    }
    done = true;
    // Only a loop that is running hears it: untilDone() starts none when the job ended at once.
    QCoreApplication::exit(0);
}

} // namespace

void untilDone(QCoro::Task<void> job) {
    bool done = false;
    std::exception_ptr escaped;
    const QCoro::Task<void> waiting = awaitJob(std::move(job), done, escaped);
    if (!done)
        QCoreApplication::exec();
    if (escaped)
        std::rethrow_exception(escaped);
}

} // namespace CommandRun
