#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QCoroTask>

#include "app/services.h"

// The key panel's own service: the presets, the saved address and model, and the model list an
// address reports. The newest "刷新" wins: a list that arrives after another was asked for is
// dropped. The error is the list's, or the refusal of the last "确认设置".
class EndpointChoice : public QObject {
    Q_OBJECT
public:
    explicit EndpointChoice(AppServices services, QObject *parent = nullptr);

    // {name, baseUrl} for each preset.
    QVariantList presets() const;
    QString baseUrl() const;
    QString model() const;
    QStringList models() const { return _models; }
    bool busy() const { return _busy; }
    QString error() const { return _error; }

    void refresh(const QString &baseUrl, const QString &key);
    void setError(const QString &text);

signals:
    // The list, the busy state or the error.
    void changed();

private:
    QCoro::Task<> fetch(QString baseUrl, QString key, int generation);

    AppServices _services;
    QStringList _models;
    bool _busy = false;
    QString _error;
    int _generation = 0;
};
