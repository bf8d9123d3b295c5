#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcCoro)

namespace xingyu {

namespace detail {
// Capture-less on purpose: a coroutine lambda with captures dangles after its first suspension.
template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, const char *tag) {
    try {
        co_await task;
    } catch (const std::exception &e) {
        qCWarning(lcCoro, "%s failed: %s", tag, e.what());
    } catch (...) {
        qCWarning(lcCoro, "%s failed: unknown exception", tag);
    }
}
}  // namespace detail

// Work started without waiting: runs to completion and logs an escaping exception under tag
// (QCoro 0.8 would lose it silently). tag must be a string literal.
template <typename T>
void detach(QCoro::Task<T> task, const char *tag) {
    detail::runDetached(std::move(task), tag);
}

}  // namespace xingyu
