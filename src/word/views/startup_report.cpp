#include "word/views/startup_report.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "word/app_wiring.h"

namespace {

constexpr int kIdleMs = 2000;

qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

StartupReport::StartupReport(QQuickWindow *window, AppRelations *relations, QElapsedTimer sinceStart, QObject *parent)
    : QObject(parent), _window(window), _sinceStart(sinceStart) {
    connect(relations, &AppRelations::screenChanged, this, [this] {
        if (_waiting || !_window) return;
        _waiting = true;
        connect(_window, &QQuickWindow::frameSwapped, this, &StartupReport::firstFrame, Qt::SingleShotConnection);
        _window->update();
    });
}

void StartupReport::firstFrame() {
    // Also the moment itself, so a caller that noted when it started the process can count the
    // loading before main() too.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("first-frame-ms %lld\n", static_cast<long long>(_sinceStart.elapsed()));
    printf("first-frame-monotonic-ns %lld\n",
           static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
    fflush(stdout);
    QTimer::singleShot(kIdleMs, this, [] {
        printf("idle-rss-kb %lld\n", static_cast<long long>(residentKb()));
        fflush(stdout);
        QGuiApplication::quit();
    });
}
