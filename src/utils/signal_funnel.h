#pragma once

#include <QObject>

namespace xingyu {

// Gathers several signals into one that a coroutine can await with a time-out:
//   SignalFunnel funnel;
//   connect(reply, &QNetworkReply::finished, &funnel, &SignalFunnel::fired);
//   connect(reply, &QObject::destroyed, &funnel, &SignalFunnel::fired);
//   const bool woke = (co_await qCoro(&funnel, &SignalFunnel::fired, timeout)).has_value();
// Keep it local to the coroutine frame: its destruction drops queued wake-ups, which QCoro 0.8 could
// otherwise deliver to an awaiter that is already gone.
class SignalFunnel : public QObject {
    Q_OBJECT
signals:
    void fired();
};

}  // namespace xingyu
