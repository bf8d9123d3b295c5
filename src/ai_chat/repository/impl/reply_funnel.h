#pragma once

#include <QObject>

// Gathers a reply's signals into one that the streaming loop awaits with a time-out. Local to the
// coroutine frame, so its destruction drops wake-ups queued for an awaiter that has moved on.
class ReplyFunnel : public QObject {
    Q_OBJECT
signals:
    void fired();
};
