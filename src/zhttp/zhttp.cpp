#include "zhttp/zhttp.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <functional>

#include "utils/signal_funnel.h"
#include "zhttp/logs_interceptors.h"

Q_LOGGING_CATEGORY(lcZHttp, "xingyu.zhttp")

using namespace std::chrono_literals;

QByteArray HttpResponse::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}

namespace {

struct Progress {
    bool uploaded = false;
    bool headers = false;
};

// The request as it may appear in logs and error texts: no query, user info or fragment, which can
// carry credentials.
QString describe(const QByteArray &method, const QUrl &url) {
    return QString::fromLatin1(method) + u' ' +
           url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

QString networkErrorName(QNetworkReply::NetworkError error) {
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(int(error));
}

// One wait for any signal of the reply. The funnel lives only for this wait: QCoro 0.8 resumes
// through queued calls, and a second queued wake-up for an awaiter that is already gone would resume
// the coroutine twice; destroying the funnel drops such pending calls.
QCoro::Task<bool> waitOnce(QPointer<QNetworkReply> reply, std::chrono::milliseconds timeout) {
    if (!reply) co_return true;
    xingyu::SignalFunnel funnel;
    using F = xingyu::SignalFunnel;
    QObject::connect(reply, &QNetworkReply::readyRead, &funnel, &F::fired);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &funnel, &F::fired);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &funnel, &F::fired);
    QObject::connect(reply, &QNetworkReply::finished, &funnel, &F::fired);
    QObject::connect(reply, &QObject::destroyed, &funnel, &F::fired);
    co_return (co_await qCoro(&funnel, &F::fired, timeout)).has_value();
}

// Waits until ready() holds, the reply finishes or disappears, or timeout passes (false then).
// Any signal of the reply wakes it to look again.
QCoro::Task<bool> waitUntil(QPointer<QNetworkReply> reply, std::function<bool()> ready,
                            std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    for (int guard = 0; guard < 1'000'000; ++guard) {
        if (!reply || reply->isFinished() || ready()) co_return true;
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || left <= 0ms) co_return false;
        co_await waitOnce(reply, left);
    }
    co_return false;
}

HttpError gone(const QString &what) {
    return HttpError(HttpError::Kind::Cancelled, QStringLiteral("request cancelled: ") + what);
}

// One exchange on an issued reply; throws HttpError. Reads every byte before aborting, because
// abort() discards what has not been read. The conditions are named locals on purpose: GCC 12
// destroys a capturing lambda (or a braced aggregate) created inside a co_await expression twice.
QCoro::Task<HttpResponse> exchange(QPointer<QNetworkReply> reply, std::shared_ptr<Progress> progress,
                                   HttpTimeouts timeouts, bool hasBody, QString what) {
    if (hasBody) {
        std::function<bool()> uploadDone = [progress] { return progress->uploaded || progress->headers; };
        const bool uploaded = co_await waitUntil(reply, std::move(uploadDone), timeouts.send);
        if (!reply) throw gone(what);
        if (!uploaded) {
            reply->abort();
            throw HttpError(HttpError::Kind::Timeout,
                            QStringLiteral("send timeout (%1 ms): ").arg(timeouts.send.count()) + what);
        }
    }
    std::function<bool()> headersArrived = [progress] { return progress->headers; };
    const bool answered = co_await waitUntil(reply, std::move(headersArrived), timeouts.connect);
    if (!reply) throw gone(what);
    if (!answered) {
        reply->abort();
        throw HttpError(HttpError::Kind::Timeout,
                        QStringLiteral("connect timeout (%1 ms): ").arg(timeouts.connect.count()) + what);
    }

    QByteArray body;
    for (int guard = 0; guard < 100'000'000; ++guard) {
        if (reply->bytesAvailable() > 0) body += reply->readAll();
        if (reply->isFinished()) break;
        std::function<bool()> bytesWaiting = [r = reply] { return r && r->bytesAvailable() > 0; };
        const bool active = co_await waitUntil(reply, std::move(bytesWaiting), timeouts.receive);
        if (!reply) throw gone(what);
        if (!active) {
            body += reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->abort();
            throw HttpError(HttpError::Kind::Timeout,
                            QStringLiteral("receive timeout (%1 ms): ").arg(timeouts.receive.count()) + what, status,
                            body);
        }
    }
    body += reply->readAll();

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = body;
    const QNetworkReply::NetworkError error = reply->error();
    if (response.status == 0) {
        const auto kind = error == QNetworkReply::OperationCanceledError ? HttpError::Kind::Cancelled
                          : error == QNetworkReply::TimeoutError         ? HttpError::Kind::Timeout
                                                                         : HttpError::Kind::Connection;
        throw HttpError(kind, networkErrorName(error) + QStringLiteral(": ") + what);
    }
    if (response.status < 200 || response.status >= 300) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw HttpError(HttpError::Kind::Status, QStringLiteral("HTTP %1 %2: ").arg(response.status).arg(reason) + what,
                        response.status, response.body);
    }
    if (error != QNetworkReply::NoError) {
        // A success status whose body broke off: the caller must not take the partial body as whole.
        throw HttpError(HttpError::Kind::Connection, networkErrorName(error) + QStringLiteral(": ") + what,
                        response.status, response.body);
    }
    co_return response;
}

}  // namespace

HttpClient::HttpClient(HttpTimeouts timeouts, QList<std::shared_ptr<HttpInterceptor>> interceptors, QObject *parent)
    : QObject(parent),
      _timeouts(timeouts),
      _interceptors(std::move(interceptors)),
      _nam(new QNetworkAccessManager(this)) {
    // The replies are deleted by send() itself; certificate checks keep Qt's defaults (verified).
    _nam->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    // Copies: the client may be deleted while this call waits.
    const auto interceptors = _interceptors;
    const HttpTimeouts timeouts = _timeouts;
    for (const auto &i : interceptors) i->onRequest(request);

    QNetworkRequest req(request.url);
    for (const auto &h : std::as_const(request.headers)) req.setRawHeader(h.first, h.second);
    QPointer<QNetworkReply> reply = _nam->sendCustomRequest(req, request.method, request.body);
    auto progress = std::make_shared<Progress>();
    connect(reply, &QNetworkReply::uploadProgress, reply, [progress](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total) progress->uploaded = true;
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [progress] { progress->headers = true; });

    std::optional<HttpError> failure;
    HttpResponse response;
    try {
        response = co_await exchange(reply, progress, timeouts, !request.body.isEmpty(),
                                     describe(request.method, request.url));
    } catch (const HttpError &e) {
        failure = e;
    }
    if (reply) reply->deleteLater();
    if (failure) {
        for (const auto &i : interceptors) i->onError(*failure);
        throw *failure;
    }
    for (const auto &i : interceptors) i->onResponse(response);
    co_return response;
}

// The request is a named local on purpose: GCC 12 destroys a braced temporary created inside a
// co_await expression twice.
QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers) {
    HttpRequest request{"GET", std::move(url), std::move(headers), {}};
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpHeaders headers) {
    HttpRequest request{"POST", std::move(url), std::move(headers), std::move(body)};
    co_return co_await send(std::move(request));
}

ZHttp &ZHttp::instance() {
    static ZHttp zhttp;
    return zhttp;
}

ZHttp::ZHttp()
    : _mainClient(std::make_unique<HttpClient>(
          HttpTimeouts{20s, 20s, 20s}, QList<std::shared_ptr<HttpInterceptor>>{std::make_shared<LogsInterceptors>()})),
      _shortClient(std::make_unique<HttpClient>(HttpTimeouts{10s, 10s, 10s})) {
    // Network managers must go before the application object; static destruction comes too late.
    qAddPostRoutine([] {
        ZHttp &z = instance();
        z._mainClient.reset();
        z._shortClient.reset();
    });
}
