#pragma once

#include <QString>

// The base address of an OpenAI-compatible service the user brings: checked and normalised once,
// when it is set, to the versioned API root ("https://api.deepseek.com" → "https://api.deepseek.com/v1";
// "https://open.bigmodel.cn/api/paas/v4" stays), so every request appends its path to the same root.
namespace EndpointAddress {

// The user's words for why text is no usable address; "" when it is one.
QString problem(const QString &text);
// The versioned root without a trailing slash; "" when problem() is not "".
QString normalise(const QString &text);
// The root's chat-completions and model-list addresses.
QString chatUrl(const QString &root);
QString modelsUrl(const QString &root);

inline const QString kNotHttpText =
    QStringLiteral("接口地址需以 http:// 或 https:// 开头，例如 https://api.deepseek.com");

}  // namespace EndpointAddress
