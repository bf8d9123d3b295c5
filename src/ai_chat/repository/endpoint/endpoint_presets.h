#pragma once

#include <QList>
#include <QString>

// One common OpenAI-compatible service: the name shown and its documented base address. Choosing a
// preset only fills the address.
struct EndpointPreset {
    QString name;
    QString baseUrl;
};

class EndpointPresets {
public:
    // The domestic services, then the local servers on 127.0.0.1 at their default ports.
    static const QList<EndpointPreset> &all();
    // The preset whose address is baseUrl once normalised; nullptr when none is.
    static const EndpointPreset *find(const QString &baseUrl);
};
