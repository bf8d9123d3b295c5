#include "authentication/repository/serial_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QCoroSignal>
#include <memory>

SerialQueue::~SerialQueue() {
    // A fired turn resumes its coroutine through a call posted to the turn: dropping that call is
    // what keeps it from running on. The waiting ones are never fired.
    if (_handedOver) QCoreApplication::removePostedEvents(_handedOver, QEvent::MetaCall);
}

QCoro::Task<> SerialQueue::acquire() {
    if (!_busy) {
        _busy = true;
        co_return;
    }
    auto turn = std::make_unique<SerialTurn>();
    _waiting.append(turn.get());
    co_await qCoro(turn.get(), &SerialTurn::go);
    // Resumed only while the queue lives; the releasing side handed it over without clearing _busy.
    _handedOver = nullptr;
}

void SerialQueue::release() {
    while (!_waiting.isEmpty()) {
        QPointer<SerialTurn> next = _waiting.takeFirst();
        if (next) {
            _handedOver = next;
            emit next->go();
            return;
        }
    }
    _busy = false;
}
