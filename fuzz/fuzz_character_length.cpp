// Character counts of a question: the JSON string form reads back as the text, and its length is
// the count the charge is based on.
#include <QJsonArray>
#include <QJsonDocument>

#include "ai_chat/model/character_length.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzzText(data, size);
    const QString json = jsonString(text);
    const QJsonDocument back = QJsonDocument::fromJson((QStringLiteral("[") + json + QStringLiteral("]")).toUtf8());
    FUZZ_CHECK(back.isArray() && back.array().at(0).toString() == text);
    characterLength(text);
    FUZZ_CHECK(graphemeCount(text) <= text.size());
    return 0;
}
