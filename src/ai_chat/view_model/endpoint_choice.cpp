/*
 * Offers the endpoint presets and the saved address and model, and loads the models an address
 * reports. refresh() marks the object busy and starts a detached fetch() under a new generation
 * number. Only the fetch holding the newest number stores its result, and changed() tells every
 * update.
 */
#include "ai_chat/view_model/endpoint_choice.h"

#include <QPointer>
#include <QVariantMap>

#include "ai_chat/repository/endpoint/endpoint_presets.h"
#include "ai_chat/repository/endpoint/model_catalog.h"
#include "app/platform/preferences.h"
#include "utils/coro.h"

EndpointChoice::EndpointChoice(AppServices services, QObject *parent) : QObject(parent), _services(services) {}

QVariantList EndpointChoice::presets() const {
    QVariantList list;
    for (const EndpointPreset &p : EndpointPresets::all())
        list << QVariantMap{{QStringLiteral("name"), p.name}, {QStringLiteral("baseUrl"), p.baseUrl}};
    return list;
}

QString EndpointChoice::baseUrl() const {
    return _services.preferences.privateBaseUrl();
}

QString EndpointChoice::model() const {
    return _services.preferences.privateModel();
}

void EndpointChoice::refresh(const QString &baseUrl, const QString &key) {
    _busy = true;
    _error.clear();
    emit changed();
    xingyu::detach(fetch(baseUrl, key, ++_generation), "model-list");
}

void EndpointChoice::setError(const QString &text) {
    if (_error == text) return;
    _error = text;
    emit changed();
}

QCoro::Task<> EndpointChoice::fetch(QString baseUrl, QString key, int generation) {
    const QPointer<EndpointChoice> self(this);
    const ModelList result = co_await ModelCatalog::fetch(baseUrl, key);
    // self comes first, since the object may be gone after the await. With fetches 1 and 2
    // running, 1 finds _generation at 2 and leaves _busy set for 2 to clear.
    if (!self || generation != _generation) co_return;
    _busy = false;
    _error = result.error;
    // A failed list keeps the one before: the chosen model stays choosable.
    if (result.error.isEmpty()) _models = result.models;
    emit changed();
}
