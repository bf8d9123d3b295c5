#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/umeng/logging_uploader.h"

// Reports the page it sits in to analytics: start when created, end when destroyed
// (`AnalyticsPage { page: "auto_code_example" }`). QML creates it; the page views go to the
// analytics the wiring installs before QML loads (none: nothing is reported).
class AnalyticsPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString page MEMBER _page)
public:
    static void installAnalytics(std::optional<UmengMixin> analytics);

    using QObject::QObject;
    ~AnalyticsPage() override;
    void classBegin() override {}
    void componentComplete() override;

private:
    static inline std::optional<UmengMixin> _analytics;

    QString _page;
    // The analytics the start went to, so the end goes there too.
    std::optional<UmengMixin> _started;
};
