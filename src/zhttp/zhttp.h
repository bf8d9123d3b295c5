#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <memory>

#include "zhttp/http_error.h"

Q_DECLARE_LOGGING_CATEGORY(lcZHttp)

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;  // case-insensitive, "" when absent
    QString text() const { return QString::fromUtf8(body); }
};

// Hooks around every call of a client; each passes its argument on unchanged unless it means to.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest &) {}
    virtual void onResponse(HttpResponse &) {}
    virtual void onError(const HttpError &) {}
};

// QNetworkAccessManager has no separate connect phase, so the three limits cover these spans:
// - send:    uploading the request body (requests without a body skip it);
// - connect: from the end of the upload until the response headers arrive (TCP/TLS set-up and the
//            server's think time);
// - receive: inactivity while the body is read (restarted by every piece that arrives).
struct HttpTimeouts {
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds receive{20000};
    std::chrono::milliseconds send{20000};
};

// A preconfigured request client for plain (non-streamed) calls. Throws HttpError on time-outs,
// connection failures and non-2xx answers (with the response when one arrived).
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpTimeouts timeouts, QList<std::shared_ptr<HttpInterceptor>> interceptors = {},
                        QObject *parent = nullptr);
    ~HttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});

    HttpTimeouts timeouts() const { return _timeouts; }
    const QList<std::shared_ptr<HttpInterceptor>> &interceptors() const { return _interceptors; }
    void setTimeouts(HttpTimeouts timeouts) { _timeouts = timeouts; }

private:
    HttpTimeouts _timeouts;
    QList<std::shared_ptr<HttpInterceptor>> _interceptors;
    QNetworkAccessManager *_nam;
};

// The two clients of the process: main (20 s, logging) and short (10 s, quiet).
class ZHttp {
public:
    static ZHttp &instance();

    HttpClient *mainClient() const { return _mainClient.get(); }
    HttpClient *shortClient() const { return _shortClient.get(); }

private:
    ZHttp();
    std::unique_ptr<HttpClient> _mainClient;
    std::unique_ptr<HttpClient> _shortClient;
};
