#include "ai_chat/views/copywriting_adaptor.h"

#include <QJSEngine>

#include "app/globals.h"
#include "app/system_message/system_message.h"

CopywritingAdaptor *CopywritingAdaptor::create(QQmlEngine *, QJSEngine *) {
    static CopywritingAdaptor *adaptor = new CopywritingAdaptor;  // lives as long as the process
    QJSEngine::setObjectOwnership(adaptor, QJSEngine::CppOwnership);
    return adaptor;
}

QString CopywritingAdaptor::text(const QString &key, const QString &defaultText) const {
    return randomOneCopywritingMessage(appPlatform(), appRandom(), key, defaultText);
}
