/*
 * Joins two objects behind one QML singleton: the key model, which confirms a key, and the
 * endpoint choice, which keeps the address, the model and the list of models. Calls and getters
 * are forwarded, and the signals of both come back as keySet and modelsChanged. Neither object is
 * owned here.
 */
#include "ai_chat/views/key_setting_adaptor.h"

#include "ai_chat/repository/endpoint/endpoint_presets.h"
#include "ai_chat/view_model/endpoint_choice.h"
#include "ai_chat/view_model/key_setting_model.h"

KeySettingAdaptor::KeySettingAdaptor(KeySettingModel *model, EndpointChoice *endpoint, QObject *parent)
    : QObject(parent), _model(model), _endpoint(endpoint) {
    // Connected before the reset of the error below, and Qt calls slots in the order of
    // connection, so views hear keySet first.
    connect(_model, &KeySettingModel::keySet, this, &KeySettingAdaptor::keySet);
    connect(_endpoint, &EndpointChoice::changed, this, &KeySettingAdaptor::modelsChanged);
    // A passed test leaves no problem of the list before it standing.
    connect(_model, &KeySettingModel::keySet, _endpoint, [this] { _endpoint->setError({}); });
}

bool KeySettingAdaptor::confirm(const QString &key, const QString &baseUrl, const QString &model) {
    return _model->confirm(key, baseUrl, model);
}

void KeySettingAdaptor::refreshModels(const QString &baseUrl, const QString &key) {
    _endpoint->refresh(baseUrl, key);
}

QVariantList KeySettingAdaptor::presets() const {
    return _endpoint->presets();
}

QString KeySettingAdaptor::baseUrl() const {
    return _endpoint->baseUrl();
}

QString KeySettingAdaptor::model() const {
    return _endpoint->model();
}

QStringList KeySettingAdaptor::models() const {
    return _endpoint->models();
}

bool KeySettingAdaptor::modelsBusy() const {
    return _endpoint->busy();
}

QString KeySettingAdaptor::endpointError() const {
    return _endpoint->error();
}

QString KeySettingAdaptor::presetName(const QString &baseUrl) const {
    // The lookup gives a null pointer for an address that is no preset.
    const EndpointPreset *preset = EndpointPresets::find(baseUrl);
    return preset ? preset->name : QString();
}
