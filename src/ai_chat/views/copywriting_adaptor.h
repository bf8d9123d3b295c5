#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class PlatformInfo;
class Random;

class QQmlEngine;
class QJSEngine;

// The operators' overridable sentences: the remote text for a key, else the built-in default.
class CopywritingAdaptor : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Copywriting)
    QML_SINGLETON
public:
    static CopywritingAdaptor *create(QQmlEngine *, QJSEngine *);
    // The platform whose texts are drawn, and the draws; the window installs them before its first
    // page and removes them when it goes (the defaults show meanwhile).
    static void installDraws(const PlatformInfo *platform, Random *random);
    Q_INVOKABLE QString text(const QString &key, const QString &defaultText) const;

private:
    explicit CopywritingAdaptor(QObject *parent = nullptr) : QObject(parent) {}

    static inline const PlatformInfo *_platform = nullptr;
    static inline Random *_random = nullptr;
};
