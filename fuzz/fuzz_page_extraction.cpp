// A page-generation answer: the files it names, their paths kept inside the spell folder, the
// HTML repaired and its links read.
#include "ai_chat/repository/auto_code/auto_code_html.h"
#include "ai_chat/repository/auto_code/auto_code_parse.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzzText(data, size);
    AutoCodeParse::parseChat(text);
    const QString path = AutoCodeParse::safeRelativePath(text);
    FUZZ_CHECK(!path.startsWith(QLatin1Char('/')) && !path.split(QLatin1Char('/')).contains(QStringLiteral("..")));
    AutoCodeHtml::parseHtmlLink(AutoCodeHtml::fixHtml(text));
    return 0;
}
