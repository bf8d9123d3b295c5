#pragma once

#include <QElapsedTimer>
#include <chrono>

// When a streamed answer's reads are taken: the first at once, then at most once a frame. What
// arrives in between waits in the reply and is parsed, counted and shown as one read, so the
// answer's state, its running cost and the window's row change once a frame however finely the
// service cuts its events, and the reading side wakes once a frame instead of once an event.
class StreamFramePace {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit StreamFramePace(std::chrono::nanoseconds frame = kFrame) : _frame(frame) {}

    // How long the next read has to wait; zero when it may be taken now.
    std::chrono::nanoseconds untilDue() const;
    // A read was taken now.
    void taken() { _sinceTaken.start(); }

private:
    std::chrono::nanoseconds _frame;
    QElapsedTimer _sinceTaken;  // invalid until the first read
};
