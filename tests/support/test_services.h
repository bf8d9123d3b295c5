#pragma once

// The services a test hands to the controllers and repositories it builds: a fixed platform, a
// fake clock, a seeded random generator, in-memory preferences, recording toast and analytics
// sinks, the chat store, the deployment settings and a secret store over the preferences. One instance per test
// fixture; it outlives everything built from it.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/random.h"
#include "app/platform/secret_store.h"
#include "app/platform/toast_sink.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/process_services.h"

// Every toast shown, in order.
class RecordingToastSink : public ToastSink {
public:
    struct Shown {
        ToastKind kind;
        QString text;
        double seconds;
        QColor background;
    };
    void show(ToastKind kind, const QString &text, double seconds, const QColor &background) override {
        shown.append({kind, text, seconds, background});
    }
    QStringList texts() const {
        QStringList out;
        for (const auto &s : shown) out << s.text;
        return out;
    }
    bool contains(const QString &text) const { return texts().contains(text); }
    void clear() { shown.clear(); }
    QList<Shown> shown;
};

// Every analytics call, in order.
class RecordingAnalyticsSink : public AnalyticsSink {
public:
    struct Event {
        QString id;
        QVariantMap attributes;
    };
    void event(const QString &eventId, const QVariantMap &attributes) override { events.append({eventId, attributes}); }
    void reportError(const QString &text) override { errors.append(text); }
    void signIn(const QString &userId) override { signIns.append(userId); }
    void signOff() override { ++signOffs; }
    void pageStart(const QString &page) override { pageStarts.append(page); }
    void pageEnd(const QString &page) override { pageEnds.append(page); }
    QStringList eventIds() const {
        QStringList out;
        for (const auto &e : events) out << e.id;
        return out;
    }
    QList<Event> events;
    QStringList errors;
    QStringList signIns;
    int signOffs = 0;
    QStringList pageStarts;
    QStringList pageEnds;
};

class TestServices {
public:
    explicit TestServices(const QString &os = QStringLiteral("linux"))
        : platform(std::make_shared<FixedPlatformInfo>(os)),
          clock(std::make_shared<FakeClock>()),
          random(std::make_shared<Random>(7u)),
          preferences(std::make_shared<MemoryPreferences>()),
          toasts(std::make_shared<RecordingToastSink>()),
          analytics(std::make_shared<RecordingAnalyticsSink>()),
          deployment(testDeployment()),
          secrets(std::make_shared<SecretStore>(*preferences, deployment)),
          configCache(std::make_shared<RemoteConfigCache>(*preferences, QString())) {
        install();
    }

    // The set handed to constructors; valid while this object lives.
    AppServices services() const {
        return AppServices{*platform,  *clock, *random,    *preferences, *toasts,
                           *analytics, *db,    deployment, *secrets,     *configCache};
    }
    operator AppServices() const { return services(); }

    void setOs(const QString &os) {
        platform->setOs(os);
        setIsDesk(platform->isDesk());
    }

    std::shared_ptr<FixedPlatformInfo> platform;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<Random> random;
    std::shared_ptr<MemoryPreferences> preferences;
    std::shared_ptr<RecordingToastSink> toasts;
    std::shared_ptr<RecordingAnalyticsSink> analytics;
    LocalDb *db = &testLocalDb();
    DeploymentSettings deployment;
    // Encrypted preference entries: no keychain is asked.
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<RemoteConfigCache> configCache;

private:
    // Code that still reads the process-wide services sees the same objects.
    void install() {
        setAppPlatform(platform);
        setAppClock(clock);
        setAppRandom(random);
        setAppPreferences(preferences);
        setAppConfigCache(configCache);
        setAppToastSink(toasts);
        setAppAnalyticsSink(analytics);
        setIsDesk(platform->isDesk());
    }
};
