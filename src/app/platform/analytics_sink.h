/*
 * Callers report events, errors, sign-ins and page visits through one abstract interface, so they
 * need not know whether anything receives them. The no-op implementation accepts each call and
 * discards its arguments.
 */
#pragma once

#include <QString>
#include <QVariantMap>

// The analytics and error-report service. Desktops use NullAnalyticsSink (nothing is sent there).
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void event(const QString &eventId, const QVariantMap &attributes) = 0;
    virtual void reportError(const QString &text) = 0;
    virtual void signIn(const QString &userId) = 0;
    virtual void signOff() = 0;
    virtual void pageStart(const QString &page) = 0;
    virtual void pageEnd(const QString &page) = 0;
};

// Keeps no state, so calls may come in any order, such as pageEnd without a pageStart.
class NullAnalyticsSink : public AnalyticsSink {
public:
    void event(const QString &, const QVariantMap &) override {}
    void reportError(const QString &) override {}
    void signIn(const QString &) override {}
    void signOff() override {}
    void pageStart(const QString &) override {}
    void pageEnd(const QString &) override {}
};
