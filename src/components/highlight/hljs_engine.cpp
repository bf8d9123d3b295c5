#include "components/highlight/hljs_engine.h"

#include <QFile>

#include "components/highlight/styled_code.h"

HljsEngine::HljsEngine() {
    QFile bundle(QStringLiteral(":/xingyu/hljs/hljs.js"));
    if (!bundle.open(QIODevice::ReadOnly)) {
        qWarning("highlight: the highlight.js bundle is missing");
        return;
    }
    const QJSValue loaded = _engine.evaluate(QString::fromUtf8(bundle.readAll()), QStringLiteral("hljs.js"));
    if (loaded.isError()) {
        qWarning("highlight: loading highlight.js failed: %s", qPrintable(loaded.toString()));
        return;
    }
    _language = _engine.evaluate(QStringLiteral(
        "(function (name) { var l = name ? hljs.getLanguage(name) : undefined;"
        " if (!l) return ''; var names = hljs.listLanguages();"
        " for (var i = 0; i < names.length; ++i) if (hljs.getLanguage(names[i]) === l) return names[i];"
        " return ''; })"));
    _highlight = _engine.evaluate(QStringLiteral(
        "(function (code, language) {"
        " return hljs.highlight(code, { language: language, ignoreIllegals: true }).value; })"));
    _ready = _language.isCallable() && _highlight.isCallable();
}

QString HljsEngine::languageFor(const QString &nameOrAlias) {
    if (!_ready || nameOrAlias.trimmed().isEmpty())
        return {};
    const QJSValue r = _language.call({QJSValue(nameOrAlias.trimmed())});
    return r.isError() ? QString() : r.toString();
}

QString HljsEngine::highlightHtml(const QString &code, const QString &language) {
    const QString name = languageFor(language);
    if (name.isEmpty())
        return CodeText::escapeHtml(code);
    const QJSValue r = _highlight.call({QJSValue(code), QJSValue(name)});
    if (r.isError()) {
        qWarning("highlight: %s failed: %s", qPrintable(name), qPrintable(r.toString()));
        return CodeText::escapeHtml(code);
    }
    return r.toString();
}
