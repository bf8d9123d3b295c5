#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "components/views/qml_singleton.h"

class KeySettingModel;
class EndpointChoice;

// The key panel's confirm and the "key set" moment, for every panel on screen; the user's own
// service under the key: presets, the kept address and model, and the list an address reports.
class KeySettingAdaptor : public QObject, public QmlSingleton<KeySettingAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(KeySetting)
    QML_SINGLETON
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString baseUrl READ baseUrl NOTIFY keySet)
    Q_PROPERTY(QString model READ model NOTIFY keySet)
    Q_PROPERTY(QStringList models READ models NOTIFY modelsChanged)
    Q_PROPERTY(bool modelsBusy READ modelsBusy NOTIFY modelsChanged)
    Q_PROPERTY(QString endpointError READ endpointError NOTIFY modelsChanged)
public:
    KeySettingAdaptor(KeySettingModel *model, EndpointChoice *endpoint, QObject *parent = nullptr);
    // An empty baseUrl: the service's own proxy, as without an endpoint.
    Q_INVOKABLE bool confirm(const QString &key, const QString &baseUrl = {}, const QString &model = {});
    Q_INVOKABLE void refreshModels(const QString &baseUrl, const QString &key);
    // The preset an address is ("" for none).
    Q_INVOKABLE QString presetName(const QString &baseUrl) const;

    QVariantList presets() const;
    QString baseUrl() const;
    QString model() const;
    QStringList models() const;
    bool modelsBusy() const;
    QString endpointError() const;

signals:
    // A phone layout closes the popup or page that holds the panel; the kept address and model
    // change only then.
    void keySet();
    void modelsChanged();

private:
    KeySettingModel *_model;
    EndpointChoice *_endpoint;
};
