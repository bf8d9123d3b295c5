// An answer's Markdown as display blocks, in the chat's rules and the agreement's.
#include <cstdlib>

#include "components/markdown/incremental_markdown.h"
#include "components/markdown/markdown_blocks.h"
#include "components/math/math_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzzText(data, size);
    Markdown::blocks(text);
    Markdown::blocks(text, Markdown::Options{.chatRules = false});
    Markdown::fencedBlocks(text);
    Markdown::blocks(text, Markdown::Options{.chatRules = true, .math = true});
    // The formulas' markers always give the text back.
    QString plain = text;
    plain.replace(QChar(MathText::kOpen), QChar(QChar::ReplacementCharacter))
        .replace(QChar(MathText::kClose), QChar(QChar::ReplacementCharacter));
    const MathText::Extracted math = MathText::extract(text);
    if (MathText::restore(math.text, math.formulas) != plain) std::abort();
    // A growing text, in two pieces.
    IncrementalMarkdown growing(Markdown::Options{.chatRules = true, .math = true});
    growing.append(QStringView(text).first(text.size() / 2));
    growing.append(QStringView(text).mid(text.size() / 2));
    return 0;
}
