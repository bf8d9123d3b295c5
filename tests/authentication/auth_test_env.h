#pragma once

// Shared set-up of the authentication tests: a FakeAppwrite backend, in-memory platform services
// installed in the globals, recorders for toasts and analytics, and a log capture that checks no
// secret of the tests ever reaches a log line.

#include <QColor>
#include <QStringList>
#include <QTest>
#include <memory>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/analytics_sink.h"
#include "app/platform/clock.h"
#include "app/platform/platform_info.h"
#include "app/platform/preferences.h"
#include "app/platform/toast_sink.h"
#include "app/settings/deployment_settings.h"
#include "support/fake_appwrite.h"

struct RecordedToast {
    ToastKind kind;
    QString text;
    double seconds;
};

class RecordingToastSink : public ToastSink {
public:
    void show(ToastKind kind, const QString &text, double seconds, const QColor &) override {
        toasts.append({kind, text, seconds});
    }
    QStringList texts() const {
        QStringList out;
        for (const auto &t : toasts) out << t.text;
        return out;
    }
    QList<RecordedToast> toasts;
};

class RecordingAnalytics : public NullAnalyticsSink {
public:
    void event(const QString &id, const QVariantMap &attributes) override { events.append({id, attributes}); }
    void reportError(const QString &text) override { errors.append(text); }
    void signIn(const QString &userId) override { signIns.append(userId); }
    QList<QPair<QString, QVariantMap>> events;
    QStringList errors;
    QStringList signIns;
};

// Every log line of the process, so a test run can prove that no secret was written.
inline QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

inline void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    capturedLog().append(message);
    static const QtMessageHandler previous = nullptr;
    Q_UNUSED(previous);
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    fprintf(stderr, "%s\n", text.constData());
}

// The secrets the tests use; none may appear in a log line or an uploaded error text.
inline const QStringList kSecrets = {
    QStringLiteral("pass-w0rd-secret"),  QStringLiteral("sk-server-35-key"), QStringLiteral("sk-gpt4-key-777"),
    QStringLiteral("sk-private-key-42"), QStringLiteral("sms-code-913274"),  QStringLiteral("oss-secret-abc"),
    QStringLiteral("oss-token-xyz"),     QStringLiteral("secret-0000"),
};

struct AuthTestEnv {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FixedPlatformInfo> platform = std::make_shared<FixedPlatformInfo>(QStringLiteral("linux"));
    std::shared_ptr<RecordingToastSink> toasts = std::make_shared<RecordingToastSink>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::unique_ptr<FakeAppwrite> appwrite;

    // Fresh globals and a fresh backend; switches are NewFunction entries turned fully on or off.
    void reset(const QList<NewFunction> &switches = {}) {
        resetGlobals();
        DeploymentSettings::current();  // configures the cipher
        clock = std::make_shared<FakeClock>();
        prefs = std::make_shared<MemoryPreferences>();
        platform = std::make_shared<FixedPlatformInfo>(QStringLiteral("linux"));
        toasts = std::make_shared<RecordingToastSink>();
        analytics = std::make_shared<RecordingAnalytics>();
        setAppClock(clock);
        setAppPreferences(prefs);
        setAppPlatform(platform);
        setAppToastSink(toasts);
        setAppAnalyticsSink(analytics);
        appwrite = std::make_unique<FakeAppwrite>(QStringLiteral("testproject000000001"));
        QVERIFY(appwrite->start());
        setRemoteConfig(remoteConfig().copyWith(
            {.projectId = appwrite->projectId(), .projectServer = appwrite->endpoint(), .newFunctionList = switches}));
    }

    static NewFunction on(const QString &key) { return {key, 1.0, QStringLiteral("all"), QStringLiteral("0.0.0")}; }
    static NewFunction off(const QString &key) { return {key, 0.0, QStringLiteral("all"), QStringLiteral("0.0.0")}; }

    // Keeps the refill check quiet: the window starts now.
    void refillCheckedNow() { prefs->setInt(QStringLiteral("kFullCoinUpdateTimeSpKey"), clock->nowMs()); }

    static void verifyNoSecretsLogged(const QStringList &uploaded) {
        for (const QString &secret : kSecrets) {
            for (const QString &line : capturedLog())
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("secret in log: ") + line));
            for (const QString &line : uploaded)
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("secret uploaded: ") + line));
        }
    }
};
