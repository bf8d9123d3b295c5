#pragma once

// Coroutine helpers for tests (QCoro 0.8).
//
//   void tst_X::works() {
//       const int v = waitForRethrow(compute(5));           // rethrows what the task threw
//       QVERIFY_THROWS_EXCEPTION(HttpError, waitForRethrow(failing()));
//       waitForRethrow([]() -> QCoro::Task<> {              // capture-less coroutine lambda
//           const auto r = co_await something();
//           CO_COMPARE(r, 3);
//       }());
//   }
//   Fixture::~Fixture() { waitInCleanup(testLocalDb().closeDb()); }  // fails the test, never throws
//
// QCoro 0.8's waitFor never returns when the task throws; QVERIFY/QCOMPARE expand to `return;`,
// which a coroutine cannot contain. CO_VERIFY/CO_COMPARE record the failure and `co_return`, so use
// them only in coroutines returning QCoro::Task<> (void).

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace coro_test_detail {

template <typename T>
struct WaitState {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    QEventLoop *loop = nullptr;
};

// Parameters by value: the state is shared so a task that outlives a timed-out wait writes safely.
template <typename T>
QCoro::Task<> runCatching(QCoro::Task<T> task, std::shared_ptr<WaitState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            state->value.emplace(co_await task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}

}  // namespace coro_test_detail

// Runs task to completion in a local event loop (tests only), rethrows its exception, returns its
// value. Throws std::runtime_error when it has not finished within bound.
template <typename T>
T waitForRethrow(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    auto state = std::make_shared<coro_test_detail::WaitState<T>>();
    coro_test_detail::runCatching(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(bound);
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) throw std::runtime_error("waitForRethrow: the task did not finish in time");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

// waitForRethrow for a fixture's destructor, which must not throw: a throw there would end the whole
// test binary without naming the test. What the task throws fails the running test instead.
inline void waitInCleanup(QCoro::Task<> task) noexcept {
    try {
        waitForRethrow(std::move(task));
    } catch (const std::exception &e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
    } catch (...) {
        QTest::qFail("the cleanup task threw", __FILE__, __LINE__);
    }
}

#define CO_VERIFY(statement)                                                                              \
    do {                                                                                                  \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) co_return; \
    } while (false)

#define CO_VERIFY2(statement, description)                                                                           \
    do {                                                                                                             \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, (description), __FILE__, __LINE__)) co_return; \
    } while (false)

#define CO_COMPARE(actual, expected)                                                               \
    do {                                                                                           \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) co_return; \
    } while (false)

#define CO_FAIL(message)                           \
    do {                                           \
        QTest::qFail(message, __FILE__, __LINE__); \
        co_return;                                 \
    } while (false)
