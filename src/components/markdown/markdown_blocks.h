#pragma once

#include <QString>
#include <QVector>

#include "components/math/math_text.h"

// One row of a rendered Markdown text: text blocks carry rich text (HTML subset that Qt's text
// items draw), code blocks their source and the fence's language.
struct MarkdownBlock {
    enum Kind { Paragraph, Heading, ListItem, Quote, Table, Rule, Code };
    Kind kind = Paragraph;
    QString html;      // text kinds and tables
    QString code;      // Code: the source, tabs kept
    QString language;  // Code: first word of the fence's info, may be empty
    int level = 0;     // Heading: 1–6; ListItem and Quote: nesting depth from 1
    // With Options::math: the formulas whose markers (MathText) stand in `html`, by number.
    QVector<Formula> formulas;
    bool operator==(const MarkdownBlock &) const = default;
};

namespace Markdown {

struct Options {
    // The chat's view: a line break before every run of three backticks, and inline code drawn as a
    // block of its own. The agreement view keeps both as written.
    bool chatRules = true;
    // Formulas ($…$, $$…$$, \(…\), \[…\]) become markers in the blocks' html (see MathText).
    bool math = false;
};

// "text```js" → "text\n```js": a fence always starts on a line of its own.
QString withFencesOnOwnLine(const QString &markdown);
// The agreement view's image rewriting: a Markdown image with a web address becomes a link around
// the image, an HTML <img> with one a linked Markdown image (both addresses with "?raw=true"); an
// image without one is dropped, an ".svg" one stays.
QString rewriteImages(const QString &markdown);
// The editor's fold ranges: first and last line (0-based) of every fenced block; a fence left open
// runs to the last line.
struct LineRange {
    int first = 0;
    int last = 0;
    bool operator==(const LineRange &) const = default;
};
QVector<LineRange> fencedBlocks(const QString &text);
// GitHub-flavoured Markdown (tables, task lists, strikethrough, autolinks) as display blocks.
QVector<MarkdownBlock> blocks(const QString &markdown, const Options &options = {});
// The same blocks, and what text appended later can still change: only the last top-level block
// (a paragraph, list, quote, table or fence) and the blocks it gave.
struct Parsed {
    QVector<MarkdownBlock> blocks;
    qsizetype openBlocks = 0;  // how many of the blocks the last top-level block gave
    qsizetype openStart = 0;   // where in the given text that block's first line begins
};
Parsed parse(const QString &markdown, const Options &options = {});

}  // namespace Markdown
