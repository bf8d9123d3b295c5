// The deployment file: read with its checks, or refused with DeploymentSettingsError.
#include <QJsonDocument>
#include <QJsonObject>

#include "app/settings/deployment_settings.h"
#include "fuzz_input.h"

// Runs once before the first input, so refusals are already silent when parsing starts.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    // Invalid JSON and top-level arrays end here, since fromJson takes an object.
    if (!document.isObject()) return 0;
    try {
        // Only DeploymentSettingsError counts as a refusal; another exception type would escape
        // and end the run.
        const DeploymentSettings settings = DeploymentSettings::fromJson(document.object(), QStringLiteral("fuzz"));
        settings.toRedactedJson();
    } catch (const DeploymentSettingsError &) {
    }
    return 0;
}
