/*
 * Converts the model settings between numbers and the text a form edits. fromConfig fills the
 * fields, and check parses them one after another, stopping at the first that fails. The numbers
 * are copied into the result only after all four have passed, so a result with an error carries
 * none of them.
 */
#include "ai_chat/view_model/open_ai_setting_form.h"

#include <cmath>
#include <optional>

namespace {

std::optional<int> integerIn(const QString &text, int low, int high) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<double> decimalIn(const QString &text, double low, double high) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high) return std::nullopt;
    return value;
}

QString decimalText(double value) {
    QString text = QString::number(value);
    // QString::number drops trailing zeros: 1.0 comes out as "1" and becomes "1.0", while 0.7
    // stays as it is. Exponent forms such as "1e-05" are left alone, since ".0" after them would
    // not parse.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace

OpenAiSettingForm OpenAiSettingForm::fromConfig(const OpenAiConfig &config) {
    return {decimalText(config.temperature), QString::number(config.maxTokens),
            QString::number(config.maxLumoCoinHintSize), QString::number(config.contextSize)};
}

OpenAiSettingForm::Checked OpenAiSettingForm::check() const {
    Checked out;
    const auto t = decimalIn(temperature, 0.0, 1.0);
    if (!t) {
        out.error = QStringLiteral("Temperature 请输入 0.0 ~ 1.0 之间的小数!");
        return out;
    }
    const auto tokens = integerIn(maxTokens, 1, 12000);
    if (!tokens) {
        out.error = QStringLiteral("MaxToken 请输入 1.0 ~ 12000.0 之间的整数!");
        return out;
    }
    const auto coins = integerIn(maxLumoCoinHintSize, 5000, 5000000);
    if (!coins) {
        out.error = QStringLiteral("屿值大额扣费提示数量 请输入 5000.0 ~ 5000000.0 之间的整数!");
        return out;
    }
    const auto context = integerIn(contextSize, 0, 99999);
    if (!context) {
        out.error = QStringLiteral("上下文联想消息条数 请输入 0.0 ~ 99999.0 之间的整数!");
        return out;
    }
    out.temperature = *t;
    out.maxTokens = *tokens;
    out.maxLumoCoinHintSize = *coins;
    out.contextSize = *context;
    return out;
}
