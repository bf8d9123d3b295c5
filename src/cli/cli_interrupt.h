#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl-C as an event of the loop: while an instance lives, SIGINT no longer ends the process but
// arrives as interrupted() (through a pipe, since a signal handler may do almost nothing).
class CliInterrupt : public QObject {
    Q_OBJECT
public:
    explicit CliInterrupt(QObject *parent = nullptr);
    ~CliInterrupt() override;

signals:
    void interrupted();

private:
    void drain();

    QSocketNotifier *_notifier = nullptr;
};
