/*
 * Writes a failed call's message to the debug log, followed by the server's answer if there was
 * one.
 */
#include "zhttp/logs_interceptors.h"

void LogsInterceptors::onError(const HttpError &error) {
    qCDebug(lcZHttp).noquote() << QStringLiteral("==========请求异常: ") + error.message() +
                                      QStringLiteral("==========");
    // A time-out while reading the body also has a status, so its partial text is logged.
    if (error.hasResponse()) {
        qCDebug(lcZHttp).noquote() << QStringLiteral("==========请求异常信息: ") + error.responseText() +
                                          QStringLiteral("==========");
    }
}
