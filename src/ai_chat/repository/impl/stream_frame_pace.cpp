/*
 * Works out the wait until the next read, measured from the last taken() and never negative.
 */
#include "ai_chat/repository/impl/stream_frame_pace.h"

std::chrono::nanoseconds StreamFramePace::untilDue() const {
    if (!_sinceTaken.isValid()) return {};
    const std::chrono::nanoseconds left = _frame - std::chrono::nanoseconds(_sinceTaken.nsecsElapsed());
    return left.count() > 0 ? left : std::chrono::nanoseconds{};
}
