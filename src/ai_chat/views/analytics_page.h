#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/umeng/logging_uploader.h"

// Reports the page it sits in to analytics while the page is shown: start when it becomes active
// (bind `active` to the page's visibility), end when it is hidden, renamed or destroyed
// (`AnalyticsPage { page: "invite"; active: root.visible }`). QML creates it; the page views go to
// the analytics the wiring installs before QML loads (none: nothing is reported).
class AnalyticsPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    static void installAnalytics(std::optional<UmengMixin> analytics);

    using QObject::QObject;
    ~AnalyticsPage() override;
    void classBegin() override {}
    void componentComplete() override;

    QString page() const { return _page; }
    void setPage(const QString &page);
    bool active() const { return _active; }
    void setActive(bool active);

signals:
    void pageChanged();
    void activeChanged();

private:
    // Starts or ends the report so that it runs exactly while the page is complete and active.
    void follow();

    static inline std::optional<UmengMixin> _analytics;

    QString _page;
    bool _active = true;
    bool _complete = false;
    // The page name and analytics of the report that runs, so its end goes there too.
    QString _shownPage;
    std::optional<UmengMixin> _started;
};
