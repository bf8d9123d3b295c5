#pragma once

#include <QString>
#include <optional>

// Failure reports of the completion clients: texts that begin and end with "::::||".
namespace OpenAiMarkers {
inline const QString kPrefix = QStringLiteral("::::||");
inline const QString contextFull = QStringLiteral("::::||context_full::::||");
inline const QString preCostError = QStringLiteral("::::||pre_cost_error::::||");
inline const QString contentEmpty = QStringLiteral("::::||content_empty::::||");
inline const QString invalidApiKey = QStringLiteral("::::||invalid_api_key::::||");
inline const QString cancel = QStringLiteral("::::||cancel::::||");
inline const QString connectTimeout = QStringLiteral("::::||connect_timeout::::||");
// The service does not offer the model; the completion client appends the model's name.
inline const QString modelNotFound = QStringLiteral("::::||model_not_found::::||");

inline bool isMarker(const QString &text) {
    return text.startsWith(kPrefix);
}
}  // namespace OpenAiMarkers

struct OpenAiAnswerChanges {
    std::optional<QString> showResult{};
    std::optional<QString> realResult{};
    std::optional<QString> extraJson{};
};

// The result of one completion request: the text to show (or a marker) and its cost in token units.
struct OpenAiAnswer {
    int costTokens = 0;
    QString showResult;
    QString translation;
    int subType = 0;
    QString realResult;
    QString extraJson;
    QString reasoning;       // the model's thinking before the answer ("" for none)
    qint64 reasoningMs = 0;  // how long it thought

    using Changes = OpenAiAnswerChanges;
    // Keeps costTokens and translation.
    OpenAiAnswer copyWith(int newSubType, const Changes &changes = {}) const {
        OpenAiAnswer a = *this;
        a.subType = newSubType;
        if (changes.showResult) a.showResult = *changes.showResult;
        if (changes.realResult) a.realResult = *changes.realResult;
        if (changes.extraJson) a.extraJson = *changes.extraJson;
        return a;
    }

    static OpenAiAnswer marker(const QString &text) {
        OpenAiAnswer a;
        a.showResult = text;
        return a;
    }

    bool operator==(const OpenAiAnswer &other) const = default;
};
