/*
 * Converts the chat's model request settings to and from JSON and makes changed copies; reading
 * starts from the struct's defaults and replaces just the values it can use, so a partial object
 * still gives a complete result.
 */
#include "app/config/open_ai_config.h"

OpenAiConfig OpenAiConfig::copyWith(const Changes &changes) const {
    OpenAiConfig next = *this;
    if (changes.contextSize) next.contextSize = *changes.contextSize;
    if (changes.maxLumoCoinHintSize) next.maxLumoCoinHintSize = *changes.maxLumoCoinHintSize;
    if (changes.maxTokens) next.maxTokens = *changes.maxTokens;
    if (changes.temperature) next.temperature = *changes.temperature;
    return next;
}

OpenAiConfig OpenAiConfig::fromJson(const QJsonObject &json) {
    OpenAiConfig config;
    const auto readInt = [&json](const char *key, int fallback) {
        const QJsonValue value = json.value(QLatin1String(key));
        // toInt also returns the fallback for a number with a fraction, so 2048.5 gives the
        // default rather than 2048.
        return value.isDouble() ? value.toInt(fallback) : fallback;
    };
    const QJsonValue temperature = json.value(QLatin1String("temperature"));
    if (temperature.isDouble()) config.temperature = temperature.toDouble();
    config.maxTokens = readInt("max_tokens", config.maxTokens);
    config.maxLumoCoinHintSize = readInt("max_lumo_coin_hint_size", config.maxLumoCoinHintSize);
    config.contextSize = readInt("context_size", config.contextSize);
    return config;
}

QJsonObject OpenAiConfig::toJson() const {
    // These key names must stay equal to those in fromJson, or stored settings would read back as
    // defaults.
    return QJsonObject{
        {QStringLiteral("temperature"), temperature},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("max_lumo_coin_hint_size"), maxLumoCoinHintSize},
        {QStringLiteral("context_size"), contextSize},
    };
}
