/*
 * Passes a critical section from one coroutine to the next in arrival order; _busy stays true
 * across each handover and clears once nobody waits.
 */
#include "authentication/repository/serial_queue.h"

#include <QCoroSignal>
#include <memory>

QCoro::Task<> SerialQueue::acquire() {
    if (!_busy) {
        _busy = true;
        co_return;
    }
    auto turn = std::make_unique<SerialTurn>();
    _waiting.append(turn.get());
    co_await qCoro(turn.get(), &SerialTurn::go);
    // The releasing side handed the queue over without clearing _busy.
}

void SerialQueue::release() {
    while (!_waiting.isEmpty()) {
        QPointer<SerialTurn> next = _waiting.takeFirst();
        // Null when the waiting coroutine was destroyed, so its turn is skipped.
        if (next) {
            emit next->go();
            return;
        }
    }
    _busy = false;
}
