/*
 * Gives QML one process-wide object that draws the text for a key. The platform and the draws are
 * static pointers, and the default text is returned unless both are set.
 */
#include "ai_chat/views/copywriting_adaptor.h"

#include <QJSEngine>

#include "app/globals.h"
#include "app/system_message/system_message.h"

CopywritingAdaptor *CopywritingAdaptor::create(QQmlEngine *, QJSEngine *) {
    static CopywritingAdaptor *adaptor = new CopywritingAdaptor;  // lives as long as the process
    // Otherwise the QML engine would own the object and could delete it while the static pointer
    // still refers to it.
    QJSEngine::setObjectOwnership(adaptor, QJSEngine::CppOwnership);
    return adaptor;
}

void CopywritingAdaptor::installDraws(const PlatformInfo *platform, Random *random) {
    _platform = platform;
    _random = random;
}

QString CopywritingAdaptor::text(const QString &key, const QString &defaultText) const {
    if (!_platform || !_random) return defaultText;
    return randomOneCopywritingMessage(*_platform, *_random, key, defaultText);
}
