#pragma once

#include <QString>
#include <QStringView>

// Local models (served by Ollama, llama.cpp or vLLM without a reasoning parser) write their
// thinking into the answer itself, as a leading "<think>…</think>". This splits the streamed
// answer text into thinking and answer, whatever the pieces: a tag cut between two pieces is held
// back until it is whole. Only a tag at the very start (after white space) counts; once the answer
// has begun every piece passes through unchanged and nothing is copied.
class ThinkTagSplitter {
public:
    // Appends the piece's answer text to answer and its thinking to reasoning.
    void feed(QStringView piece, QString &answer, QString &reasoning);
    // The text ended: what was held back goes where it belongs (an unclosed think is all thinking).
    void finish(QString &answer, QString &reasoning);
    // Pieces now go to the answer unchanged.
    bool passing() const { return _state == State::Answer; }

    static constexpr QStringView kOpen = u"<think>";
    static constexpr QStringView kClose = u"</think>";

private:
    enum class State { Start, Thinking, AfterThink, Answer };
    State _state = State::Start;
    QString _held;  // the undecided start, or a possible beginning of the closing tag
};
