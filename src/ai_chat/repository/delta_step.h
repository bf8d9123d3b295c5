#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Reading the text of one streamed step, the JSON object of a "data: " line:
// choices[0].delta.content when it is a text, and the model's thinking beside it
// (delta.reasoning_content, or delta.reasoning).
namespace DeltaStep {

struct Scan {
    enum class Kind {
        Text,        // the usual delta shape, read whole: its text was appended
        Incomplete,  // the input ended inside a well-formed beginning
        Other,       // anything else, for the full parser to decide
    };
    Kind kind = Kind::Other;
    // Text: where the content value's opening quote stands, and the index after its closing quote.
    qsizetype contentBegin = -1;
    qsizetype contentEnd = -1;
};

// piece: decoded text (never half a surrogate pair). Reads the usual shape without building a document and appends its
// text to out (out is left as it was unless the result is Text). It answers Text only where the full parser gives the
// same text; keys with escapes, repeated keys on the path, numbers with exponents, lone surrogate escapes, control
// characters and deep nesting are left to the full parser, and so is a step with thinking (a
// reasoning member that is not null).
Scan scan(QStringView piece, QString &out);

// Appends the text of the JSON string whose opening quote is at piece[begin] and answers the index
// after its closing quote; -1 (out as it was) when it is not a whole, well-formed string. A step
// that equals a step read by scan except for its content value is read this way.
qsizetype readString(QStringView piece, qsizetype begin, QString &out);

// The full parser: the text, or nothing when the piece is not a JSON object of that shape. A
// thinking step's reasoning is appended to reasoning (when given); its text is then "" unless its
// content is a text.
std::optional<QString> parse(QStringView piece, QString *reasoning = nullptr);

}  // namespace DeltaStep
