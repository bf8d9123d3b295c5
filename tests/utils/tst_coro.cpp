/*
 * Checks that detach runs a task nobody awaits and turns an escaping exception into a warning.
 */
#include <QCoroTimer>
#include <QTest>
#include <stdexcept>

#include "support/coro_test.h"
#include "utils/coro.h"

namespace {

// The sleep makes the exception come from the event loop, after detach has already returned.
QCoro::Task<> failLater(int *reached) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    ++*reached;
    throw std::runtime_error("disk full");
}

QCoro::Task<int> succeedLater(int *reached) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    ++*reached;
    co_return 1;
}

}  // namespace

class tst_Coro : public QObject {
    Q_OBJECT
private slots:
    void detachLogsAnEscapingExceptionUnderItsTag() {
        int reached = 0;
        // Has to be registered before the warning appears; QtTest also fails the test if it never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "save-message failed: disk full");
        xingyu::detach(failLater(&reached), "save-message");
        xingyu::detach(succeedLater(&reached), "charge");
        // Reaches 2 only when both tasks got past their sleep.
        QTRY_COMPARE_WITH_TIMEOUT(reached, 2, 5000);
        QTest::qWait(20);  // the catching wrapper logs right after the throw
    }
};

QTEST_GUILESS_MAIN(tst_Coro)
#include "tst_coro.moc"
