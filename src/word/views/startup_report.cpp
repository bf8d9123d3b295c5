#include "word/views/startup_report.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "word/app_wiring.h"

namespace {

constexpr int kIdleMs = 2000;

// Gives -1 when the file cannot be opened or has no VmRSS line. A line "VmRSS:   51200 kB" loses
// its label and padding, and the part before the space gives 51200.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Along the visual tree: pages pushed on the navigator need not be QObject children of the window.
const QQuickItem *visibleItemNamed(const QQuickItem *item, const QString &name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (const QQuickItem *child : item->childItems())
        if (const QQuickItem *found = visibleItemNamed(child, name)) return found;
    return nullptr;
}

// The rows of the chat list the window shows, -1 when it shows none.
int chatRows(const QQuickWindow *window) {
    const QQuickItem *list = window ? visibleItemNamed(window->contentItem(), QStringLiteral("chatList")) : nullptr;
    return list ? list->property("count").toInt() : -1;
}

}  // namespace

StartupReport::StartupReport(QQuickWindow *window, AppRelations *relations, QElapsedTimer sinceStart, QObject *parent)
    : QObject(parent), _window(window), _sinceStart(sinceStart) {
    connect(relations, &AppRelations::screenChanged, this, [this](AppRelations::Screen screen) {
        if (_waiting || !_window) return;
        _waiting = true;
        _firstScreen = screen == AppRelations::Screen::home ? "home" : "login";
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
    printf("first-screen %s\n", _firstScreen);
    printf("chat-rows-at-first-frame %d\n", chatRows(_window));
    fflush(stdout);
    QTimer::singleShot(kIdleMs, this, [this] {
        printf("idle-rss-kb %lld\n", static_cast<long long>(residentKb()));
        // What the first screen tells the user when no service is configured.
        const bool shown =
            _window && visibleItemNamed(_window->contentItem(), QStringLiteral("noServiceNotice")) != nullptr;
        printf("chat-rows %d\n", chatRows(_window));
        printf("no-service-notice %s\n", shown ? "shown" : "absent");
        fflush(stdout);
        // Closed as the user closes it, so the report also shows that a close ends the app cleanly.
        if (_window)
            _window->close();
        else
            QGuiApplication::quit();
    });
}
