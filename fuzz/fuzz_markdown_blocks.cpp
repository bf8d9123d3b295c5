// An answer's Markdown as display blocks, in the chat's rules and the agreement's.
#include "components/markdown/markdown_blocks.h"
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
    return 0;
}
