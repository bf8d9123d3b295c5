#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Which platform the views draw for; set once by main from the platform adapter, so that
// XINGYU_PLATFORM=android shows the phone layout on a desktop.
class PlatformFlags : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(QString os READ os CONSTANT)
    Q_PROPERTY(bool isDesk READ isDesk CONSTANT)
    Q_PROPERTY(bool isIOS READ isIOS CONSTANT)
public:
    static PlatformFlags *instance();
    static PlatformFlags *create(QQmlEngine *, QJSEngine *);
    // Before the QML engine first reads it.
    void setOs(const QString &os) { _os = os; }

    QString os() const { return _os; }
    bool isDesk() const { return _os != QLatin1String("android") && _os != QLatin1String("ios"); }
    bool isIOS() const { return _os == QLatin1String("ios"); }

private:
    explicit PlatformFlags(QObject *parent = nullptr) : QObject(parent) {}
    QString _os = QStringLiteral("linux");
};
