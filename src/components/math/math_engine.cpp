/*
 * Loads the bundled script once, in the constructor, then turns each formula into SVG by calling
 * the script's global texToSvg function. A failed load logs a warning and leaves _ready false, so
 * later calls return a null string.
 */
#include "components/math/math_engine.h"

#include <QFile>

#include "components/highlight/quiet_compiler.h"
#include "components/math/math_log.h"

MathEngine::MathEngine() {
    const QuietCompiler quiet;
    QFile bundle(QStringLiteral(":/xingyu/math/mathjax.js"));
    if (!bundle.open(QIODevice::ReadOnly)) {
        qCWarning(lcMath, "formulas are shown as their TeX: the MathJax bundle is missing from the build");
        return;
    }
    const QJSValue loaded = _engine.evaluate(QString::fromUtf8(bundle.readAll()), QStringLiteral("mathjax.js"));
    if (loaded.isError()) {
        qCWarning(lcMath, "formulas are shown as their TeX: MathJax did not load (%s)", qPrintable(loaded.toString()));
        return;
    }
    _convert = _engine.globalObject().property(QStringLiteral("texToSvg"));
    _ready = _convert.isCallable();
}

QString MathEngine::texToSvg(const QString &tex, bool display) {
    if (!_ready || tex.trimmed().isEmpty()) return {};
    const QJSValue r = _convert.call({QJSValue(tex), QJSValue(display)});
    // An error thrown by the script arrives as a value that is not a string.
    return r.isString() ? r.toString() : QString();
}
