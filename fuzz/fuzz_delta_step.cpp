// One streamed step: the scan answers Text only where the full parser gives the same text.
#include "ai_chat/repository/delta_step.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString piece = fuzzText(data, size);
    QString scanned;
    const DeltaStep::Scan scan = DeltaStep::scan(piece, scanned);
    if (scan.kind == DeltaStep::Scan::Kind::Text) {
        const std::optional<QString> parsed = DeltaStep::parse(piece);
        FUZZ_CHECK(parsed && *parsed == scanned);
    } else {
        FUZZ_CHECK(scanned.isEmpty());
    }
    QString read;
    for (qsizetype i = 0; i < piece.size() && i < 64; ++i)
        if (piece.at(i) == QLatin1Char('"')) DeltaStep::readString(piece, i, read);
    return 0;
}
