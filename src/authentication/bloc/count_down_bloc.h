#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <variant>

struct CountDownInitial {
    bool operator==(const CountDownInitial &) const = default;
};
struct CountingDown {
    int seconds = 0;
    bool operator==(const CountingDown &) const = default;
};
using CountDownState = std::variant<CountDownInitial, CountingDown>;

struct DoCountDown {};
struct ResetCountDown {};
using CountDownEvent = std::variant<DoCountDown, ResetCountDown>;

// The timer behind the SMS-code send buttons: 59 ... 1, one step per tick, then back.
class CountDownBloc : public QObject {
    Q_OBJECT
public:
    static constexpr int kStart = 60;

    explicit CountDownBloc(std::chrono::milliseconds tick = std::chrono::seconds(1), QObject *parent = nullptr);

    const CountDownState &state() const { return _state; }
    // What the send button shows: "发送验证码" when it can send, else the seconds left.
    static QString buttonText(const CountDownState &state) {
        if (const auto *c = std::get_if<CountingDown>(&state))
            return QString::number(c->seconds) + QStringLiteral(" 秒后重试");
        return QStringLiteral("发送验证码");
    }
    int counter() const { return _counter; }
    void add(CountDownEvent event);

signals:
    void stateChanged(const CountDownState &previous, const CountDownState &current);

private:
    void _emitState(CountDownState next);

    int _counter = kStart;
    CountDownState _state = CountDownInitial{};
    QTimer _tick;  // a waiting step; stopping it drops the step
};
