#pragma once

#include <QList>

#include "app/platform/toast_sink.h"
#include "app_config/app_globals_fixture.h"

// Every toast shown, in order.
class ToastRecorder : public ToastSink {
public:
    struct Shown {
        ToastKind kind;
        QString text;
        double seconds;
    };
    void show(ToastKind kind, const QString &text, double seconds, const QColor &) override {
        shown.append({kind, text, seconds});
    }
    QStringList texts() const {
        QStringList out;
        for (const Shown &s : shown) out << s.text;
        return out;
    }
    QList<Shown> shown;
};

struct UpgradeFixture : AppGlobalsFixture {
    std::shared_ptr<ToastRecorder> toasts = std::make_shared<ToastRecorder>();
    explicit UpgradeFixture(const QString &os = QStringLiteral("windows"),
                            const QString &version = QStringLiteral("1.8.3"))
        : AppGlobalsFixture(os, version) {
        setAppToastSink(toasts);
    }
    void config(const GlobalRemoteConfigChanges &changes) { setRemoteConfig(GlobalRemoteConfig().copyWith(changes)); }
};
