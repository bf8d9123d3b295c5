/*
 * Counts down with a single-shot timer: each DoCountDown lowers the counter, emits the seconds
 * left and arms the next wait, whose timeout adds DoCountDown again.
 */
#include "authentication/bloc/count_down_bloc.h"

CountDownBloc::CountDownBloc(std::chrono::milliseconds tick, QObject *parent) : QObject(parent) {
    _tick.setSingleShot(true);
    _tick.setTimerType(Qt::PreciseTimer);
    _tick.setInterval(tick);
    connect(&_tick, &QTimer::timeout, this, [this] { add(DoCountDown{}); });
}

void CountDownBloc::add(CountDownEvent event) {
    if (std::holds_alternative<ResetCountDown>(event)) {
        _tick.stop();
        _counter = kStart;
        _emitState(CountDownInitial{});
        return;
    }
    const int old = _counter;
    _counter = old - 1;
    // From 60 the first step emits 59; the step after 1 restores 60 and leaves the timer unarmed.
    if (old == 1 || _counter < 0) {
        _counter = kStart;
        _emitState(CountDownInitial{});
        return;
    }
    _emitState(CountingDown{old - 1});
    _tick.start();
}

void CountDownBloc::_emitState(CountDownState next) {
    const CountDownState previous = _state;
    _state = next;
    emit stateChanged(previous, _state);
}
