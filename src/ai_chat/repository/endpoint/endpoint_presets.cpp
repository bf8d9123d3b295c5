/*
 * Holds a fixed table of services and looks up an entry by address.
 */
#include "ai_chat/repository/endpoint/endpoint_presets.h"

#include "utils/endpoint_address.h"

// The list is built on the first call and lives until the program ends, so the reference, and the
// pointers find takes from it, stay valid.
const QList<EndpointPreset> &EndpointPresets::all() {
    static const QList<EndpointPreset> presets{
        {QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com")},
        {QStringLiteral("通义千问（兼容模式）"), QStringLiteral("https://dashscope.aliyuncs.com/compatible-mode/v1")},
        {QStringLiteral("Kimi（月之暗面）"), QStringLiteral("https://api.moonshot.cn/v1")},
        {QStringLiteral("智谱 GLM"), QStringLiteral("https://open.bigmodel.cn/api/paas/v4")},
        {QStringLiteral("硅基流动"), QStringLiteral("https://api.siliconflow.cn/v1")},
        {QStringLiteral("本机 Ollama"), QStringLiteral("http://127.0.0.1:11434/v1")},
        {QStringLiteral("本机 llama.cpp"), QStringLiteral("http://127.0.0.1:8080/v1")},
        {QStringLiteral("本机 vLLM"), QStringLiteral("http://127.0.0.1:8000/v1")},
    };
    return presets;
}

const EndpointPreset *EndpointPresets::find(const QString &baseUrl) {
    // Both sides are normalised, so spellings that normalise alike match. An address that
    // normalises to nothing matches no preset.
    const QString root = EndpointAddress::normalise(baseUrl);
    if (root.isEmpty()) return nullptr;
    for (const EndpointPreset &preset : all())
        if (EndpointAddress::normalise(preset.baseUrl) == root) return &preset;
    return nullptr;
}
