/*
 * Loads the highlight.js bundle into a JavaScript engine and turns code into its HTML. The
 * constructor evaluates the bundle first and then two small functions that use it, one to resolve
 * a language name and one to highlight. Where a step fails, highlightHtml() falls back to the
 * escaped code, so callers can treat both outcomes as the same kind of markup.
 */
#include "components/highlight/hljs_engine.h"

#include <QFile>

#include "components/highlight/highlight_log.h"
#include "components/highlight/quiet_compiler.h"
#include "components/highlight/styled_code.h"

HljsEngine::HljsEngine() {
    // Lives to the end of the constructor and so covers all three evaluations.
    const QuietCompiler quiet;
    QFile bundle(QStringLiteral(":/xingyu/hljs/hljs.js"));
    if (!bundle.open(QIODevice::ReadOnly)) {
        qCWarning(lcHighlight, "code is shown without colours: the highlight.js bundle is missing from the build");
        // Leaves _ready false, so languageFor() finds no language and the code is merely escaped.
        return;
    }
    const QJSValue loaded = _engine.evaluate(QString::fromUtf8(bundle.readAll()), QStringLiteral("hljs.js"));
    if (loaded.isError()) {
        qCWarning(lcHighlight, "code is shown without colours: highlight.js did not load (%s)",
                  qPrintable(loaded.toString()));
        return;
    }
    // getLanguage() takes aliases but returns the language object, so the listed names are
    // searched for the one with that same object: "js" becomes "javascript" if the bundle has it.
    _language = _engine.evaluate(
        QStringLiteral("(function (name) { var l = name ? hljs.getLanguage(name) : undefined;"
                       " if (!l) return ''; var names = hljs.listLanguages();"
                       " for (var i = 0; i < names.length; ++i) if (hljs.getLanguage(names[i]) === l) return names[i];"
                       " return ''; })"));
    // With ignoreIllegals, code that breaks the grammar is still highlighted instead of raising an
    // error.
    _highlight = _engine.evaluate(
        QStringLiteral("(function (code, language) {"
                       " return hljs.highlight(code, { language: language, ignoreIllegals: true }).value; })"));
    _ready = _language.isCallable() && _highlight.isCallable();
}

QString HljsEngine::languageFor(const QString &nameOrAlias) {
    if (!_ready || nameOrAlias.trimmed().isEmpty()) return {};
    const QJSValue r = _language.call({QJSValue(nameOrAlias.trimmed())});
    return r.isError() ? QString() : r.toString();
}

QString HljsEngine::highlightHtml(const QString &code, const QString &language) {
    const QString name = languageFor(language);
    // Covers an engine that did not load as well as an empty or unknown language.
    if (name.isEmpty()) return CodeText::escapeHtml(code);
    const QJSValue r = _highlight.call({QJSValue(code), QJSValue(name)});
    // A JavaScript exception comes back as an error value, not as a C++ exception.
    if (r.isError()) {
        qCWarning(lcHighlight, "%s code is shown without colours: highlighting failed (%s)", qPrintable(name),
                  qPrintable(r.toString()));
        return CodeText::escapeHtml(code);
    }
    return r.toString();
}
