/*
 * Carries SIGINT into the event loop: onSigint writes a byte to a pipe, which wakes the notifier,
 * and drain() empties the pipe and emits interrupted(). The pipe is shared by the process, and its
 * -1 marks that no instance is active. A second instance stays inert, without a notifier.
 */
#include "cli/cli_interrupt.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int interruptPipe[2] = {-1, -1};

void onSigint(int) {
    const char c = 'i';
    const ssize_t written = ::write(interruptPipe[1], &c, 1);
    (void)written;  // nothing to do in a signal handler when the pipe is full
}

}  // namespace

CliInterrupt::CliInterrupt(QObject *parent) : QObject(parent) {
    if (interruptPipe[0] >= 0 || ::pipe(interruptPipe) != 0) return;  // one at a time
    ::fcntl(interruptPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
    _notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &CliInterrupt::drain);
    std::signal(SIGINT, onSigint);
}

CliInterrupt::~CliInterrupt() {
    if (!_notifier) return;
    // Default handling returns before the pipe closes, so the handler cannot write to a closed
    // descriptor.
    std::signal(SIGINT, SIG_DFL);
    delete _notifier;
    ::close(interruptPipe[0]);
    ::close(interruptPipe[1]);
    interruptPipe[0] = interruptPipe[1] = -1;
}

void CliInterrupt::drain() {
    char drained[64];
    // Ends because the read end is nonblocking; presses still queued merge into one signal.
    while (::read(interruptPipe[0], drained, sizeof drained) > 0) {
    }
    emit interrupted();
}
