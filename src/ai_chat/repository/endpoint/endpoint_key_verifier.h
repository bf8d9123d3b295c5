#pragma once

#include <QString>

#include "app/services.h"
#include "authentication/user/key_verifier.h"

// The key test of private mode with the user's own service: EndpointCheck against that address
// and model, never the service's proxies. Only a passing check keeps the address and the model in
// the preferences, so a refused one changes nothing. Without an address it is the proxies' key
// test (fallback), and a passing one clears a stored address and model.
class EndpointKeyVerifier : public KeyVerifier {
public:
    EndpointKeyVerifier(AppServices services, KeyVerifier *fallback) : _services(services), _fallback(fallback) {}

    // What the next test is for.
    void aim(const QString &baseUrl, const QString &model) {
        _baseUrl = baseUrl.trimmed();
        _model = model.trimmed();
    }

    QCoro::Task<KeyCheck> setToken(QString key) override;

private:
    AppServices _services;
    KeyVerifier *_fallback;
    QString _baseUrl;
    QString _model;
};
