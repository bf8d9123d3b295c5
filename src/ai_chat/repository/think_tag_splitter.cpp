/*
 * Moves streamed text through the states Start, Thinking, AfterThink and Answer, which only
 * advance. One feed() can cross several of them, each step handing its remaining text to the next.
 * Undecided characters wait in _held and are put in front of the next piece, so finish() has to
 * follow the last feed() or they are lost.
 */
#include "ai_chat/repository/think_tag_splitter.h"

#include <algorithm>

namespace {

bool isSpace(QChar c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

QStringView withoutLeadingSpace(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return text.sliced(i);
}

// The length of the longest end of text that begins tag (a tag cut by the piece's end).
qsizetype tagStartAtEnd(QStringView text, QStringView tag) {
    // The caller has already ruled out a whole tag, so the search starts one character short of
    // it: "abc</th" gives 4.
    for (qsizetype n = std::min(text.size(), tag.size() - 1); n > 0; --n)
        if (text.last(n) == tag.first(n)) return n;
    return 0;
}

}  // namespace

void ThinkTagSplitter::feed(QStringView piece, QString &answer, QString &reasoning) {
    if (_state == State::Answer) {
        answer += piece;
        return;
    }
    if (piece.isEmpty()) return;
    QString text = _held;
    _held.clear();
    text += piece;
    QStringView rest = text;
    if (_state == State::Start) {
        const QStringView start = withoutLeadingSpace(rest);
        // White space alone leaves start empty, which counts as a beginning of the tag, so it is
        // held too.
        if (start.size() < kOpen.size() && kOpen.startsWith(start)) {
            _held = text;  // maybe the opening tag, not whole yet
            return;
        }
        if (!start.startsWith(kOpen)) {
            _state = State::Answer;
            // This takes rest, not start: an answer without thinking keeps its leading white
            // space.
            answer += rest;
            return;
        }
        _state = State::Thinking;
        rest = start.sliced(kOpen.size());
    }
    if (_state == State::Thinking) {
        const qsizetype close = rest.indexOf(kClose);
        if (close < 0) {
            const qsizetype hold = tagStartAtEnd(rest, kClose);
            reasoning += rest.first(rest.size() - hold);
            _held = rest.last(hold).toString();
            return;
        }
        reasoning += rest.first(close);
        rest = rest.sliced(close + kClose.size());
        _state = State::AfterThink;
    }
    // The blank lines between the thinking and the answer belong to neither.
    rest = withoutLeadingSpace(rest);
    // The state stays AfterThink, so blanks that open the next piece are dropped as well.
    if (rest.isEmpty()) return;
    _state = State::Answer;
    answer += rest;
}

void ThinkTagSplitter::finish(QString &answer, QString &reasoning) {
    if (_state == State::Start) answer += _held;
    if (_state == State::Thinking) reasoning += _held;
    _held.clear();
    if (_state == State::Start) _state = State::Answer;
}
