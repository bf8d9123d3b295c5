#pragma once

#include <QtGlobal>

// Milliseconds since the epoch; every time window of the product reads it through this.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

class SystemClock : public Clock {
public:
    qint64 nowMs() const override;
};

// A clock that moves only when told to, for tests of time windows.
class FakeClock : public Clock {
public:
    explicit FakeClock(qint64 nowMs = 1700000000000) : _now(nowMs) {}
    qint64 nowMs() const override { return _now; }
    void set(qint64 nowMs) { _now = nowMs; }
    void advance(qint64 ms) { _now += ms; }

private:
    qint64 _now;
};
