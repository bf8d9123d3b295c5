#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>

// MathJax, bundled into the app, in a JavaScript engine of its own: TeX to SVG with its glyphs as
// paths. Lives on one thread (the engine is not thread-safe); the math service gives it a worker.
class MathEngine {
public:
    MathEngine();
    bool isReady() const { return _ready; }
    // The SVG of the formula; a null string when it does not parse (or MathJax is missing).
    QString texToSvg(const QString &tex, bool display);

private:
    QJSEngine _engine;
    QJSValue _convert;
    bool _ready = false;
};
