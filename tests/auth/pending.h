#pragma once

#include "error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The outcome of a coroutine started from a test and run by the test's own event loop, so that
// the test can keep driving sockets and servers while it waits (QTRY_VERIFY(p->done)).
template <typename T> struct Pending {
    bool done = false;
    std::optional<T> value;
    QString error; // the description of what it threw
};

template <> struct Pending<void> {
    bool done = false;
    bool succeeded = false;
    QString error;
};

template <typename T> std::shared_ptr<Pending<T>> startTask(QCoro::Task<T> task) {
    auto pending = std::make_shared<Pending<T>>();
    // Fire and forget: the wrapper catches everything, so nothing escapes into the event loop.
    [](QCoro::Task<T> inner, std::shared_ptr<Pending<T>> out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out->succeeded = true;
            } else {
                out->value = co_await std::move(inner);
            }
        } catch (const std::exception &e) {
            out->error = describe(e);
        }
        out->done = true;
    }(std::move(task), pending);
    return pending;
}
