#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>

// highlight.js, bundled into the app, in a JavaScript engine of its own. Lives on one thread (the
// engine is not thread-safe); the highlight service gives it a worker thread.
class HljsEngine {
public:
    HljsEngine();
    bool isReady() const { return _ready; }
    // The canonical language name for a name or alias in any case; empty when highlight.js has none.
    QString languageFor(const QString &nameOrAlias);
    // highlight.js's HTML for the code in that language (never auto-detected); the code escaped as
    // HTML when the language is unknown or empty.
    QString highlightHtml(const QString &code, const QString &language);

private:
    QJSEngine _engine;
    QJSValue _highlight;
    QJSValue _language;
    bool _ready = false;
};
