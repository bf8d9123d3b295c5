#pragma once

// Shared set-up of the authentication tests: a FakeAppwrite backend, the test services (in-memory
// platform services, recorders for toasts and analytics), and a log capture that checks no secret
// of the tests ever reaches a log line.

#include <QStringList>
#include <QTest>
#include <memory>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "support/fake_appwrite.h"
#include "support/test_services.h"

// Every log line of the process, so a test run can prove that no secret was written.
inline QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

inline void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    capturedLog().append(message);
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
    std::unique_ptr<TestServices> testServices;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<MemoryPreferences> prefs;
    std::shared_ptr<FixedPlatformInfo> platform;
    std::shared_ptr<RecordingToastSink> toasts;
    std::shared_ptr<RecordingAnalyticsSink> analytics;
    std::unique_ptr<FakeAppwrite> appwrite;

    // Fresh globals, services and backend; switches are NewFunction entries turned fully on or off.
    // Whatever was built from the previous services must be gone before.
    void reset(const QList<NewFunction> &switches = {}) {
        resetTestProcess();
        testServices = std::make_unique<TestServices>();
        clock = testServices->clock;
        prefs = testServices->preferences;
        platform = testServices->platform;
        toasts = testServices->toasts;
        analytics = testServices->analytics;
        appwrite = std::make_unique<FakeAppwrite>(QStringLiteral("testproject000000001"));
        QVERIFY(appwrite->start());
        setRemoteConfig(remoteConfig().copyWith(
            {.projectId = appwrite->projectId(), .projectServer = appwrite->endpoint(), .newFunctionList = switches}));
    }

    AppServices services() const { return testServices->services(); }
    const DeploymentSettings &deployment() const { return testServices->deployment; }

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
