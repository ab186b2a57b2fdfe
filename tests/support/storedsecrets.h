#pragma once

#include "keychainstore.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

// The credential store for test set-up and checks: each call runs the store's coroutine to its
// end in a local event loop, which the application itself never does. What the coroutine
// throws is thrown again here.
namespace StoredSecrets {

namespace detail {

template <typename T> struct Result { std::optional<T> value; };
template <> struct Result<void> {};

template <typename T> T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto result = std::make_shared<Result<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<Result<T>> out, std::exception_ptr &thrown,
       bool &finished, QEventLoop &waiting) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                out->value = co_await std::move(inner);
        } catch (...) {
            thrown = std::current_exception();
        }
        finished = true;
        waiting.quit();
    }(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result->value);
}

} // namespace detail

inline std::optional<QByteArray> get(const QString &account) {
    return detail::wait(KeychainStore::get(account));
}

inline void set(const QByteArray &value, const QString &account) {
    detail::wait(KeychainStore::set(value, account));
}

inline void setString(const QString &value, const QString &account) {
    detail::wait(KeychainStore::setString(value, account));
}

inline void remove(const QString &account) {
    detail::wait(KeychainStore::remove(account));
}

} // namespace StoredSecrets
