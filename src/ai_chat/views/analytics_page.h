#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Reports the page it sits in to analytics: start when created, end when destroyed
// (`AnalyticsPage { page: "auto_code_example" }`).
class AnalyticsPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString page MEMBER _page)
public:
    using QObject::QObject;
    ~AnalyticsPage() override;
    void classBegin() override {}
    void componentComplete() override;

private:
    QString _page;
    bool _started = false;
};
