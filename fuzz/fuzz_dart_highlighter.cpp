// The code highlighter: spans stay inside the source and in order.
#include "components/markdown/dart_syntax_highlighter.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString source = fuzzText(data, size);
    // The result is dropped; this call only has to get through the input.
    Highlighter::format(source);
    int before = 0;
    for (const DartSyntaxHighlighter::Span &span : DartSyntaxHighlighter::spans(source)) {
        // Compares with the previous start, not its end, so overlapping spans pass: 0-5 then 3-8
        // holds, 3-8 then 0-5 fails.
        FUZZ_CHECK(span.start >= before && span.start <= span.end && span.end <= source.size());
        before = span.start;
    }
    return 0;
}
