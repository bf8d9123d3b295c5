#pragma once

#include <QString>
#include <QVector>
#include <functional>

// A formula found in an answer: its TeX and whether it stands apart ($$…$$, \[…\]) or in the line
// ($…$, \(…\)); `source` is the text as written, delimiters included.
struct Formula {
    QString tex;
    QString source;
    bool display = false;
    bool operator==(const Formula &) const = default;
};

namespace MathText {

// Markers that stand in a text for formula n: kOpen, the number, kClose (private-use characters
// that Markdown keeps as text and HTML escaping leaves alone).
inline constexpr char16_t kOpen = 0xE000;
inline constexpr char16_t kClose = 0xE001;

struct Extracted {
    QString text;                   // the Markdown with markers in place of the formulas
    QVector<Formula> formulas;      // by marker number
    QVector<qsizetype> shownDelta;  // per formula: its source's length minus its marker's
    QVector<qsizetype> markerAt;    // per formula: where its marker starts in `text`
    // An offset in `text` (outside markers) back in the Markdown as written.
    qsizetype writtenOffset(qsizetype offset) const;
};

// Finds the formulas outside code (fences and `spans`). A "$" opens only before a non-space and
// closes only after a non-space and before a non-digit, so "$5 and $10" stays text; "\$" is a
// dollar; a formula never spans a blank line; $…$ and \(…\) stay within their line. The marker
// characters themselves, should the text hold them, become U+FFFD.
Extracted extract(const QString &markdown);
// The text with every marker of a formula below `count` replaced by what `replacement` gives for
// its number; other text, and markers out of range, stay as they are.
QString replaceMarkers(const QString &text, qsizetype count, const std::function<QString(int n)> &replacement);
// The text with every marker turned back into its formula's source.
QString restore(const QString &text, const QVector<Formula> &formulas);
// Renumbers the markers of one block from 0 and returns that block's formulas.
QVector<Formula> localise(QString &text, const QVector<Formula> &formulas);

}  // namespace MathText
