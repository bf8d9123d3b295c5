/*
 * Colours source code with a small scanner and returns the result as runs over the text. At each
 * position spans() tries blanks, line comments, the rule table, a range of single characters,
 * annotations and words in that order, and the first match takes its text and moves the position
 * on. Neighbouring spans of one type are then joined. Offsets count from the start of the source,
 * so format() can use them as they are.
 */
#include "components/markdown/dart_syntax_highlighter.h"

#include <QRegularExpression>
#include <optional>

namespace {

using Type = DartSyntaxHighlighter::Type;
using Span = DartSyntaxHighlighter::Span;

// Words from outside Dart, such as "instanceof" and "namespace", are listed too, so code in other
// languages also gets some colour. The comparison is exact and case-sensitive, and neither order
// nor a repeated word changes the outcome.
const QStringList &keywords() {
    static const QStringList list = {"abstract",
                                     "as",
                                     "assert",
                                     "async",
                                     "await",
                                     "break",
                                     "case",
                                     "catch",
                                     "class",
                                     "const",
                                     "continue",
                                     "default",
                                     "deferred",
                                     "do",
                                     "dynamic",
                                     "else",
                                     "enum",
                                     "export",
                                     "external",
                                     "extends",
                                     "factory",
                                     "false",
                                     "final",
                                     "finally",
                                     "for",
                                     "get",
                                     "if",
                                     "implements",
                                     "import",
                                     "in",
                                     "is",
                                     "library",
                                     "",
                                     "null",
                                     "operator",
                                     "part",
                                     "rethrow",
                                     "return",
                                     "set",
                                     "static",
                                     "super",
                                     "switch",
                                     "sync",
                                     "this",
                                     "throw",
                                     "true",
                                     "try",
                                     "typedef",
                                     "var",
                                     "void",
                                     "while",
                                     "with",
                                     "yield",
                                     "print",
                                     "function",
                                     "public",
                                     "protected",
                                     "private",
                                     "namespace",
                                     "using",
                                     "extends",
                                     "let",
                                     "export",
                                     "default",
                                     "import",
                                     "from",
                                     "PureCommponent",
                                     "constructor",
                                     "render",
                                     "$sudo",
                                     "console",
                                     "instanceof"};
    return list;
}

QRegularExpression re(const char *pattern) {
    // No options are set, so a dot stops at a line end and \w and \d match ASCII alone.
    return QRegularExpression(QString::fromLatin1(pattern));
}

struct Rule {
    QRegularExpression pattern;
    Type type;
};

// The first rule that matches wins, so the order carries meaning. Raw strings stand before quoted
// ones, triple quotes before single ones, as two of the three quotes would pass for an empty
// string. Decimals stand before whole numbers: otherwise 3.14 would split into 3, a dot and 14.
const QVector<Rule> &rules() {
    // In order: block comment, raw, triple-quoted and quoted strings, numbers, punctuation.
    static const QVector<Rule> list = {
        {re(R"(/\*(?:.|\n)*\*/)"), Type::Comment},
        {re(R"(r".*")"), Type::String},
        {re(R"(r'.*')"), Type::String},
        {re(R"("""(?:[^"\\]|\\(?:.|\n))*""")"), Type::String},
        {re(R"('''(?:[^'\\]|\\(?:.|\n))*''')"), Type::String},
        {re(R"("(?:[^"\\]|\\.)*")"), Type::String},
        {re(R"('(?:[^'\\]|\\.)*')"), Type::String},
        {re(R"(\d+\.\d+)"), Type::Number},
        {re(R"(\d+)"), Type::Number},
        {re(R"([\[\]{}().!=<>&\|\?\+\-\*/%\^~;:,])"), Type::Punctuation},
    };
    return list;
}

// Returns the offset just past the match, or -1. The match must begin exactly at `pos` and is not
// searched for further on. A pattern used here has to take at least one character, or the loop in
// spans() would stop moving forward.
int matchAt(const QRegularExpression &pattern, const QString &source, int pos) {
    const QRegularExpressionMatch m =
        pattern.match(source, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? int(m.capturedEnd()) : -1;
}

std::optional<Type> wordType(const QString &match) {
    // One leading underscore is ignored, so the private _Widget is coloured like Widget.
    const QString w = match.startsWith(u'_') ? match.mid(1) : match;
    // Asked before the capital letter test, so a listed word with a capital stays a keyword.
    if (keywords().contains(w)) return Type::Keyword;
    if (w == u"int" || w == u"double" || w == u"num" || w == u"bool") return Type::Keyword;
    // Compares the letter with its own upper case, which is also true of a character that has no
    // case.
    if (!w.isEmpty() && w[0] == w[0].toUpper()) return Type::Klass;
    // kMaxLines is a constant because its second letter is a capital; "key" is not and gets no
    // type.
    if (w.size() >= 2 && w[0] == u'k' && w[1] == w[1].toUpper()) return Type::Constant;
    return std::nullopt;
}

void simplify(QVector<Span> &spans) {
    // Runs from the back, so a removal does not shift the spans still to be visited. Three
    // touching punctuation spans 0-1, 1-2 and 2-3 become 0-1 and 1-3, then 0-3. The index is
    // signed, so with fewer than two spans the loop does not start.
    for (qsizetype i = spans.size() - 2; i >= 0; --i) {
        if (spans[i].type == spans[i + 1].type && spans[i].end == spans[i + 1].start) {
            spans[i].end = spans[i + 1].end;
            spans.removeAt(i + 1);
        }
    }
}

}  // namespace

QColor DartSyntaxHighlighter::Style::color(Type type) const {
    switch (type) {
        case Type::Number:
            return number;
        case Type::Comment:
            return comment;
        case Type::Keyword:
            return keyword;
        case Type::String:
            return string;
        case Type::Punctuation:
            return punctuation;
        case Type::Klass:
            return klass;
        case Type::Constant:
            return constant;
    }
    // A type without a case above gets the base colour.
    return base;
}

// `found` may be null. It is set to false when the scan got stuck before it had a single span, and
// the list is then empty. An empty source also gives an empty list, but with `found` true.
QVector<Span> DartSyntaxHighlighter::spans(const QString &source, bool *found) {
    // Every Unicode blank: an ideographic or no-break space must not end the colouring (a plain
    // \s is ASCII only here).
    static const QRegularExpression whitespace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression lineRest = re(R"(.*\n)");
    static const QRegularExpression annotation = re(R"(@\w+)");
    static const QRegularExpression word = re(R"(\w+)");
    QVector<Span> spans;
    const int size = int(source.size());
    int pos = 0;
    bool gaveUp = false;
    while (pos < size) {
        // Kept so the end of the pass can tell whether the position moved at all.
        const int passStart = pos;
        if (const int end = matchAt(whitespace, source, pos); end >= 0) pos = end;
        // Trailing blanks may have used up the source, and the code below reads the character at
        // `pos`.
        if (pos >= size) break;
        // A line or hash comment cannot start where a block comment does, so its turn comes first.
        if (source.mid(pos, 2) == u"//" || source[pos] == u'#') {
            // The pattern needs a line feed, so a comment on the last line may not match and then
            // runs to the end of the source. The line feed belongs to the span, which lets comment
            // lines that follow each other without indentation join into one.
            const int end = matchAt(lineRest, source, pos);
            spans.append({Type::Comment, pos, end >= 0 ? end : size});
            if (end < 0) break;
            pos = end;
            continue;
        }
        bool matched = false;
        for (const Rule &rule : rules()) {
            if (const int end = matchAt(rule.pattern, source, pos); end >= 0) {
                spans.append({rule.type, pos, end});
                pos = end;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        // Characters in this range, both ends included, match neither \w nor any rule outside
        // strings and comments, and would end the scan below. Each gets a span of its own, and
        // simplify() joins the neighbours.
        if (const QChar c = source[pos]; c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5) {
            spans.append({Type::Punctuation, pos, pos + 1});
            ++pos;
            continue;
        }
        // The at sign is not in the punctuation rule, so an annotation such as @override reaches
        // this test whole and is coloured as a keyword.
        if (const int end = matchAt(annotation, source, pos); end >= 0) {
            spans.append({Type::Keyword, pos, end});
            pos = end;
            continue;
        }
        if (const int end = matchAt(word, source, pos); end >= 0) {
            // A word without a type gets no span and so keeps the default colour, but the scan
            // still moves past it.
            if (const auto type = wordType(source.mid(pos, end - pos))) spans.append({*type, pos, end});
            pos = end;
            continue;
        }
        // No test took the character. If blanks were skipped in this pass the position did move,
        // and the loop comes round once more before it ends here. Without any span so far the
        // whole result is given up; otherwise the spans already found are kept.
        if (pos == passStart) {
            if (spans.isEmpty()) {
                gaveUp = true;
            } else {
                spans.append({Type::Punctuation, pos, size - 1});
            }
            break;
        }
    }
    if (found) *found = !gaveUp;
    if (gaveUp) return {};
    simplify(spans);
    return spans;
}

StyledCode DartSyntaxHighlighter::format(const QString &source) const {
    // When spans() returns nothing, the text stays plain, with no runs.
    StyledCode code = StyledCode::plain(source);
    for (const Span &span : spans(source)) {
        // A span can be empty: a scan stuck on the last character of a five-character source adds
        // one from 4 to 4.
        if (span.end <= span.start) continue;
        QTextCharFormat f;
        f.setForeground(_style.color(span.type));
        // Spans hold an end, runs hold a length: a span from 6 to 11 becomes start 6, length 5.
        code.runs.append({span.start, span.end - span.start, f});
    }
    return code;
}

// Undoes the escaping of the two angle brackets before colouring; other entities stay as written.
// The runs and the returned text both refer to the changed string, not to `source`: "a &lt; b" has
// eight characters, the result five. The colours are those of a default-made
// DartSyntaxHighlighter.
StyledCode Highlighter::format(const QString &source) {
    QString text = source;
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return DartSyntaxHighlighter().format(text);
}
