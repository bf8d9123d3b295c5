#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "components/views/qml_singleton.h"

class KeySettingModel;

// The key panel's confirm and the "key set" moment, for every panel on screen.
class KeySettingAdaptor : public QObject, public QmlSingleton<KeySettingAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(KeySetting)
    QML_SINGLETON
public:
    explicit KeySettingAdaptor(KeySettingModel *model, QObject *parent = nullptr);
    Q_INVOKABLE bool confirm(const QString &key);

signals:
    // A phone layout closes the popup or page that holds the panel.
    void keySet();

private:
    KeySettingModel *_model;
};
