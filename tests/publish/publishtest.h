#pragma once

// Runs one publisher call to its end and keeps what it ended with.

#include "playpublisher.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <type_traits>

namespace publishtest {

// What an operation ended with: its value, or the error it threw.
template <typename T> struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::optional<QString> error;
    std::optional<PlayPublisherError::Kind> kind; // set for PlayPublisherError
    QString googleMessage;                        // set for PlayPublisherError
    bool transport = false;                       // set for Http::TransportError
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, Outcome<T> &outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value = true;
        } else {
            outcome.value = co_await std::move(task);
        }
    } catch (const PlayPublisherError &e) {
        outcome.error = e.description();
        outcome.kind = e.kind();
        outcome.googleMessage = e.googleMessage();
    } catch (const Http::TransportError &e) {
        outcome.error = e.description();
        outcome.transport = true;
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
}

template <typename T> Outcome<T> await(QCoro::Task<T> task) {
    Outcome<T> outcome;
    QCoro::waitFor(capture(std::move(task), outcome));
    return outcome;
}

} // namespace publishtest
