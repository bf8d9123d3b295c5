// One streamed step: the scan answers Text only where the full parser gives the same text (and no
// thinking).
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
        // A step the scan reads whole carries no thinking.
        QString thinking;
        const std::optional<QString> parsed = DeltaStep::parse(piece, &thinking);
        FUZZ_CHECK(parsed && *parsed == scanned && thinking.isEmpty());
    } else {
        FUZZ_CHECK(scanned.isEmpty());
    }
    QString read;
    for (qsizetype i = 0; i < piece.size() && i < 64; ++i)
        if (piece.at(i) == QLatin1Char('"')) DeltaStep::readString(piece, i, read);
    return 0;
}
