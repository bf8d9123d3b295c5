#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

// One turn of a SerialQueue; fired when the turn comes.
class SerialTurn : public QObject {
    Q_OBJECT
signals:
    void go();
};

// Lets coroutines run a critical section one after another in the order they asked.
// Single-threaded: acquire() returns at once when the queue is free. Destroying the queue (with its
// owner) abandons the sections still waiting: they never resume into the owner that is gone.
class SerialQueue {
public:
    SerialQueue() = default;
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;
    ~SerialQueue();

    QCoro::Task<> acquire();
    void release();
    bool busy() const { return _busy; }

    // Releases on scope exit, whichever way the section ends.
    struct Guard {
        SerialQueue *queue;
        ~Guard() { queue->release(); }
    };

private:
    bool _busy = false;
    QList<QPointer<SerialTurn>> _waiting;
    QPointer<SerialTurn> _handedOver;  // fired, its coroutine not resumed yet
};
