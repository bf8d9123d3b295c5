/*
 * Swaps the formulas of a Markdown text for short numbered markers, so that later steps handle
 * them as plain text, and swaps them back. extract() scans once from left to right, copies code
 * and escapes unchanged, and records for each formula its TeX, its source and the shift in length.
 * replaceMarkers() is the one reader of markers; restore() and localise() differ only in what they
 * put in a marker's place.
 */
#include "components/math/math_text.h"

namespace {

using MathText::kClose;
using MathText::kOpen;

// The end of the text counts as blank too, since the loop then has nothing to test.
bool isBlankLine(const QString &t, qsizetype lineStart) {
    for (qsizetype i = lineStart; i < t.size() && t[i] != u'\n'; ++i)
        if (!t[i].isSpace()) return false;
    return true;
}

// A fence line: up to three spaces, then three or more ` or ~.
bool isFenceLine(const QString &t, qsizetype lineStart, QChar *mark, qsizetype *length) {
    qsizetype i = lineStart;
    while (i < t.size() && i - lineStart < 3 && t[i] == u' ') ++i;
    // A fourth leading space leaves i on that space, so a line indented that far is no fence.
    if (i >= t.size() || (t[i] != u'`' && t[i] != u'~')) return false;
    const QChar c = t[i];
    qsizetype n = 0;
    while (i + n < t.size() && t[i + n] == c) ++n;
    if (n < 3) return false;
    *mark = c;
    *length = n;
    return true;
}

qsizetype lineEnd(const QString &t, qsizetype from) {
    const qsizetype at = t.indexOf(u'\n', from);
    return at < 0 ? t.size() : at;
}

// Where `close` ends a formula opened at `from`: on this line only, or up to a blank line.
qsizetype findClose(const QString &t, qsizetype from, QStringView close, bool multiLine) {
    for (qsizetype i = from; i < t.size(); ++i) {
        if (t[i] == u'\n') {
            if (!multiLine || isBlankLine(t, i + 1)) return -1;
            continue;
        }
        // Tested before the escape skip because \) and \] begin with a backslash themselves. In
        // "\\)" the first backslash skips the second, so the bracket does not close.
        if (QStringView(t).mid(i).startsWith(close)) return i;
        if (t[i] == u'\\') ++i;  // an escaped character never closes
    }
    return -1;
}

}  // namespace

qsizetype MathText::Extracted::writtenOffset(qsizetype offset) const {
    qsizetype out = offset;
    // markerAt ascends, so the loop can stop at the first marker not before the offset. For "a
    // $x^2$ b" the source has 5 characters and the marker 3, so offset 6 (the b) becomes 6 + 2 =
    // 8.
    for (qsizetype i = 0; i < markerAt.size() && markerAt[i] < offset; ++i) out += shownDelta[i];
    return out;
}

MathText::Extracted MathText::extract(const QString &markdown) {
    // The text's own marker characters would pass for markers.
    QString t = markdown;
    // One character replaces one character, so offsets still fit the Markdown as written.
    t.replace(QChar(kOpen), QChar(QChar::ReplacementCharacter))
        .replace(QChar(kClose), QChar(QChar::ReplacementCharacter));
    Extracted out;
    out.text.reserve(t.size());
    QChar fenceMark;
    qsizetype fenceLength = 0;
    bool inFence = false;
    qsizetype i = 0;
    // Takes the whole formula as [start, end) and the lengths of its two delimiters. The marker's
    // number and position are read before the lists and the text grow; reordering these lines
    // would shift them.
    auto add = [&](qsizetype start, qsizetype end, qsizetype open, qsizetype close, bool display) {
        const QString tex = t.mid(start + open, end - start - open - close).trimmed();
        const QString marker = QChar(kOpen) + QString::number(out.formulas.size()) + QChar(kClose);
        out.markerAt.append(out.text.size());
        out.shownDelta.append((end - start) - marker.size());
        out.formulas.append({tex, t.mid(start, end - start), display});
        out.text += marker;
    };
    while (i < t.size()) {
        // At a line start: fences switch the scan off and on.
        if (i == 0 || t[i - 1] == u'\n') {
            QChar mark;
            qsizetype length = 0;
            // Inside a fence only the same character in at least the opening length ends it: after
            // ```` a line of ``` is still code, and so is a line of ~~~.
            if (isFenceLine(t, i, &mark, &length) && (!inFence || (mark == fenceMark && length >= fenceLength))) {
                inFence = !inFence;
                fenceMark = mark;
                fenceLength = length;
                // Takes the newline along; the minimum covers a last line without one.
                const qsizetype end = std::min(lineEnd(t, i) + 1, t.size());
                out.text += QStringView(t).mid(i, end - i);
                i = end;
                continue;
            }
            if (inFence) {
                const qsizetype end = std::min(lineEnd(t, i) + 1, t.size());
                out.text += QStringView(t).mid(i, end - i);
                i = end;
                continue;
            }
        }
        const QChar c = t[i];
        if (c == u'`') {  // a code span: copied whole when it closes on this line
            qsizetype n = 0;
            while (i + n < t.size() && t[i + n] == u'`') ++n;
            const QString run(n, u'`');
            qsizetype close = t.indexOf(run, i + n);
            const qsizetype end = lineEnd(t, i);
            if (close < 0 || close > end) close = -1;
            // Without a closing run only the backticks are copied, so formulas after a stray
            // backtick are still found.
            const qsizetype upTo = close < 0 ? i + n : close + n;
            out.text += QStringView(t).mid(i, upTo - i);
            i = upTo;
            continue;
        }
        if (c == u'\\' && i + 1 < t.size()) {
            const QChar next = t[i + 1];
            if (next == u'(' || next == u'[') {
                const bool display = next == u'[';
                const qsizetype close = findClose(t, i + 2, display ? u"\\]" : u"\\)", display);
                // Fails both for no closing delimiter (-1) and for an empty formula such as \(\),
                // which stays text.
                if (close > i + 2) {
                    add(i, close + 2, 2, 2, display);
                    i = close + 2;
                    continue;
                }
            }
            out.text += QStringView(t).mid(i, 2);  // "\$" and every other escape stay as written
            i += 2;
            continue;
        }
        if (c == u'$') {
            const bool display = i + 1 < t.size() && t[i + 1] == u'$';
            if (display) {
                const qsizetype close = findClose(t, i + 2, u"$$", true);
                if (close > i + 2) {
                    add(i, close + 2, 2, 2, true);
                    i = close + 2;
                    continue;
                }
                // Both dollars are copied together, otherwise the second could open an inline
                // formula.
                out.text += QStringView(t).mid(i, 2);
                i += 2;
                continue;
            }
            qsizetype close = -1;
            if (i + 1 < t.size() && !t[i + 1].isSpace()) {
                const qsizetype end = lineEnd(t, i);
                // A dollar that may not close is passed over and the search goes on. In "$5 and
                // $10" the second one follows a space and precedes a digit, so nothing closes and
                // the first stays text.
                for (qsizetype j = i + 1; j < end && close < 0; ++j) {
                    if (t[j] == u'\\')
                        ++j;
                    else if (t[j] == u'$' && !t[j - 1].isSpace() && !(j + 1 < t.size() && t[j + 1].isDigit()))
                        close = j;
                }
            }
            if (close > i + 1) {
                add(i, close + 1, 1, 1, false);
                i = close + 1;
                continue;
            }
        }
        out.text += c;
        ++i;
    }
    return out;
}

QString MathText::replaceMarkers(const QString &text, qsizetype count,
                                 const std::function<QString(int n)> &replacement) {
    if (!text.contains(QChar(kOpen))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An opening character without a valid number behind it is copied alone, and the scan goes
        // on with the next character.
        const qsizetype close = text[i] == QChar(kOpen) ? text.indexOf(QChar(kClose), i) : -1;
        bool ok = false;
        const int n = close > i ? QStringView(text).mid(i + 1, close - i - 1).toInt(&ok) : -1;
        if (ok && n >= 0 && n < count) {
            out += replacement(n);
            // The loop's own step passes the closing character. The replacement is not scanned
            // again, so localise() can insert new markers here without having them replaced in
            // turn.
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString MathText::restore(const QString &text, const QVector<Formula> &formulas) {
    return replaceMarkers(text, formulas.size(), [&](int n) { return formulas[n].source; });
}

QVector<Formula> MathText::localise(QString &text, const QVector<Formula> &formulas) {
    QVector<Formula> local;
    // Numbers follow the order of appearance: markers 4 and 6 become 0 and 1, and the returned
    // list holds formulas[4] and formulas[6]. A marker that occurs twice gets two entries.
    text = replaceMarkers(text, formulas.size(), [&](int n) {
        local.append(formulas[n]);
        return QChar(kOpen) + QString::number(local.size() - 1) + QChar(kClose);
    });
    return local;
}
