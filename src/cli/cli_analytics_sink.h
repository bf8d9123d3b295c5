#pragma once

#include "app/platform/analytics_sink.h"

// Analytics calls become JSON lines on stdout with --json; nothing is sent anywhere.
class CliAnalyticsSink : public AnalyticsSink {
public:
    void event(const QString &eventId, const QVariantMap &attributes) override;
    void reportError(const QString &text) override;
    void signIn(const QString &userId) override;
    void signOff() override;
    void pageStart(const QString &page) override;
    void pageEnd(const QString &page) override;
};
