#include "authentication/repository/appwrite_backend.h"

#include <QJsonDocument>
#include <QCoroTimer>

#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "app/platform/window_manager.h"
#include "app/system_message/system_message.h"
#include "authentication/auth_log.h"
#include "authentication/model/json_read.h"
#include "utils/coro.h"

namespace {

struct ErrorInfo {
    bool backend = false;  // an AppwriteException
    int code = 0;          // its HTTP status, 0 when none
    QString type;          // the backend's error type
    QString message;
    QString text;  // the error's text form
};

ErrorInfo describe(std::exception_ptr error) {
    ErrorInfo info;
    info.text = info.message = errorText(error);
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppwriteException &e) {
        info.backend = true;
        info.code = e.code();
        info.type = e.type();
        info.message = e.message().simplified().left(200);  // an error page's text, not the page
    } catch (...) {
    }
    return info;
}

// Why it failed and what the user can do about it; the status and the server's own words in brackets.
QString inWords(const ErrorInfo &e) {
    if (!e.backend) return e.text;
    const QString said = e.message.isEmpty() ? QString() : QStringLiteral(" (") + e.message + QLatin1Char(')');
    if (e.code == 0) {
        if (e.type == QLatin1String("timeout"))
            return QStringLiteral("the server did not answer in time; check the network connection and try again");
        if (e.type == QLatin1String("network_error"))
            return QStringLiteral("the server could not be reached") + said +
                   QStringLiteral("; check the network connection and the server address");
        if (e.type == QLatin1String("execution_failed"))
            return QStringLiteral("the server function failed; try again later or tell the operator");
        return QStringLiteral("the server's answer could not be used") + said +
               QStringLiteral("; the server may run another version");
    }
    QString status = QString::number(e.code);
    if (!e.type.isEmpty()) status += QLatin1Char(' ') + e.type;
    if (!e.message.isEmpty()) status += QStringLiteral(": ") + e.message;
    if (e.code == 401)
        return QStringLiteral("the login was refused or has expired (") + status + QStringLiteral("); log in again");
    if (e.code == 429)
        return QStringLiteral("too many requests (") + status + QStringLiteral("); wait a moment and try again");
    if (e.code >= 500)
        return QStringLiteral("the server failed (") + status +
               QStringLiteral("); try again later or tell the operator");
    return QStringLiteral("the server refused the request (") + status + QLatin1Char(')');
}

}  // namespace

AppwriteBackend::AppwriteBackend(AppServices services, std::shared_ptr<WindowManager> windowManager)
    : _services(services), _windowManager(std::move(windowManager)) {}

void AppwriteBackend::initAppWriter() {
    _client.setEndpoint(remoteConfig().projectServer);
    _client.setProject(remoteConfig().projectId);
}

QString AppwriteBackend::failureInWords(std::exception_ptr error) {
    return inWords(describe(error));
}

void AppwriteBackend::logFailure(const QString &what, std::exception_ptr error) {
    // The user is told through the screen (a toast, the login page); the log line is for --verbose.
    qCDebug(lcAuthRepository).noquote() << "Could not" << what + QLatin1Char(':') << failureInWords(error);
}

QString AppwriteBackend::commonErrorString(std::exception_ptr error) const {
    const ErrorInfo info = describe(error);
    if (info.backend && info.code != 0) {
        const QString text = randomOneCopywritingMessage(
            _services.platform, _services.random, QStringLiteral("kCommonErrorCKey") + QString::number(info.code),
            info.code == 429 ? QStringLiteral("操作太频繁，请稍后再试!") : QString());
        if (!text.isEmpty()) return text;
    }
    return info.text;
}

bool AppwriteBackend::loginErrorAction(std::exception_ptr error, const QString &tag, const QString &what) {
    const ErrorInfo info = describe(error);
    logFailure(what.isEmpty() ? tag : what, error);
    _services.analytics().onError(tag, info.text);
    if (!info.backend || info.code != 401) return false;
    if (!remoteConfig().funcEnable(QStringLiteral("EnableAuthAutoLogout"), currentUserId(), _services.platform,
                                   {.defaultValue = true, .needLogin = true}))
        return false;
    if (isDesk()) {
        _services.toast().error(QStringLiteral("登录已过期，3秒后APP将退出，请重新登录!"));
        xingyu::detach(_closeWindowLater(), "closeWindowLater");
    } else {
        _services.toast().error(QStringLiteral("登录已过期, 请重新登录!"));
    }
    return true;
}

QCoro::Task<> AppwriteBackend::_closeWindowLater() {
    co_await QCoro::sleepFor(_delays.autoLogoutClose);
    if (_windowManager) _windowManager->close();
}

QCoro::Task<AppwriteExecution> AppwriteBackend::execute(QString functionId, QJsonObject input) {
    co_return co_await _client.createExecution(functionId, json_read::compact(input));
}

QCoro::Task<AppwriteBackend::Envelope> AppwriteBackend::executeEnvelope(QString functionId, QJsonObject input) {
    co_return co_await executeEnvelopeText(std::move(functionId), json_read::compact(input));
}

QCoro::Task<AppwriteBackend::Envelope> AppwriteBackend::executeEnvelopeText(QString functionId, QString inputText) {
    const AppwriteExecution execution = co_await _client.createExecution(functionId, std::move(inputText));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(execution.response.toUtf8(), &parseError);
    if (!doc.isObject()) {
        // A failed run carries no envelope: report it as a failure, not as an empty success.
        if (execution.status == QLatin1String("failed"))
            throw AppwriteException(QStringLiteral("Function execution failed"), 0, QStringLiteral("execution_failed"));
        throw AppwriteException(QStringLiteral("Malformed function response: ") + parseError.errorString(), 0,
                                QStringLiteral("malformed_response"));
    }
    Envelope envelope;
    envelope.body = doc.object();
    envelope.code = envelope.body.value(QLatin1String("code")).toInt(0);
    envelope.message = envelope.body.value(QLatin1String("message")).toString();
    co_return envelope;
}
