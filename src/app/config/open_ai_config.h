#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The model request settings of the chat; the user's own copy is stored as JSON under
// "save-openai-config-key", the remote defaults come as "NewOpenAiConfig".
struct OpenAiConfig {
    // Fixed: never sent, the completion client chooses the model.
    static inline const QString model = QStringLiteral("text-davinci-003");

    int maxTokens = 2048;
    double temperature = 0.7;
    int maxLumoCoinHintSize = 100000;
    int contextSize = 40;

    struct Changes {
        std::optional<int> contextSize{};
        std::optional<int> maxLumoCoinHintSize{};
        std::optional<int> maxTokens{};
        std::optional<double> temperature{};
    };
    OpenAiConfig copyWith(const Changes &changes) const;

    // "temperature", "max_tokens", "max_lumo_coin_hint_size", "context_size"; a missing key (or one
    // of the wrong type) takes its default.
    static OpenAiConfig fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const OpenAiConfig &other) const = default;
};
