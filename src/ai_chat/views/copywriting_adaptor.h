#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The operators' overridable sentences: the remote text for a key, else the built-in default.
class CopywritingAdaptor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Copywriting)
    QML_SINGLETON
public:
    static CopywritingAdaptor *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE QString text(const QString &key, const QString &defaultText) const;

private:
    explicit CopywritingAdaptor(QObject *parent = nullptr) : QObject(parent) {}
};
