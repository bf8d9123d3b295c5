/*
 * Runs one of two key tests, chosen by whether aim left an address, and updates the stored address
 * and model only after a pass.
 */
#include "ai_chat/repository/endpoint/endpoint_key_verifier.h"

#include "ai_chat/repository/endpoint/endpoint_check.h"
#include "app/platform/preferences.h"

QCoro::Task<KeyCheck> EndpointKeyVerifier::setToken(QString key) {
    Preferences &sp = _services.preferences;
    if (_baseUrl.isEmpty()) {
        KeyCheck check;
        if (_fallback) check = co_await _fallback->setToken(key);
        if (check.valid && (!sp.setPrivateBaseUrl({}) || !sp.setPrivateModel({})))
            check = KeyCheck{false, sp.writeError()};
        co_return check;
    }
    // _baseUrl and _model are read again after this await, so aim must not change them meanwhile.
    const EndpointCheckResult result = co_await EndpointCheck::run(_baseUrl, key, _model);
    if (!result.ok) co_return KeyCheck{false, result.error};
    if (!sp.setPrivateBaseUrl(_baseUrl) || !sp.setPrivateModel(_model)) co_return KeyCheck{false, sp.writeError()};
    co_return KeyCheck{true, {}};
}
