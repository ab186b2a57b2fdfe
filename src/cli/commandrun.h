#pragma once

#include <QCoro/QCoroTask>

// The end of every command that waits on the network or on another process: its job, a
// coroutine, runs on the application's event loop, which turns until the job has ended.
namespace CommandRun {

// Returns once the job has ended. A job starts as it is made, and one that ends before its first
// wait (a bad feed link) never needs the loop. The job catches its own failures: one that
// escapes it is thrown again from here, after the loop.
void untilDone(QCoro::Task<void> job);

} // namespace CommandRun
