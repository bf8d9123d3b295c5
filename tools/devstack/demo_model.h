#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The demo model: deterministic answers, so demos look alive and tests can rely on them.
namespace DemoModel {

// The whole answer text for an OpenAI-style message list.
QString answer(const QJsonArray &messages);

// What the reasoning model thinks before it answers: a few sentences about the last question.
QString thinking(const QJsonArray &messages);

// Page generation: whether the list carries the generation prompt, and the answer in the file
// format that prompt asks for (a file name line, then a fenced block, per file).
bool isPageGeneration(const QJsonArray &messages);
QString pageAnswer(const QJsonArray &messages);
// A small app for a requirement: calculator, clock, to-do list, or a page that shows it.
QString pageFor(const QString &requirement, const QString &feedback = {});

// The programming language a question asks about (fence name), "python" when none is named.
QString codeLanguage(const QString &question);

// The text cut into streamed pieces of a few characters; surrogate pairs stay whole.
QStringList pieces(const QString &text, int size = 3);

}  // namespace DemoModel
