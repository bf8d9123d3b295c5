#include "ai_chat/views/key_setting_adaptor.h"

#include "ai_chat/view_model/key_setting_model.h"

KeySettingAdaptor::KeySettingAdaptor(KeySettingModel *model, QObject *parent) : QObject(parent), _model(model) {
    connect(_model, &KeySettingModel::keySet, this, &KeySettingAdaptor::keySet);
}

bool KeySettingAdaptor::confirm(const QString &key) {
    return _model->confirm(key);
}
