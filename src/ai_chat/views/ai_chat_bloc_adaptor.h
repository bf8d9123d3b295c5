#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/services.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;

// The chat controller as the views use it: greetings and the model settings.
class AiChatBlocAdaptor : public QObject, public QmlSingleton<AiChatBlocAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(AiChatBloc)
    QML_SINGLETON
public:
    AiChatBlocAdaptor(AppServices services, AiChatBloc *bloc, QObject *parent = nullptr);

    // The four model settings as text, as the settings form shows them:
    // {temperature, maxTokens, maxLumoCoinHintSize, contextSize}.
    Q_INVOKABLE QVariantMap settingsForm() const;
    // Checks the typed settings in order; the first bad one is a warning toast and nothing is
    // stored. On success they are stored and in force. Returns whether they were saved.
    Q_INVOKABLE bool saveSettings(const QString &temperature, const QString &maxTokens,
                                  const QString &maxLumoCoinHintSize, const QString &contextSize);

private:
    AppServices _services;
    AiChatBloc *_bloc;
};
