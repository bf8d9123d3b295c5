#include "ai_chat/repository/impl/chat_stream_connection.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "ai_chat/repository/impl/stream_frame_pace.h"
#include "ai_chat/repository/repository_log.h"
#include "ai_chat/repository/utf8_stream_decoder.h"
#include "app/config/global_remote_config.h"
#include "app/globals.h"
#include "utils/signal_funnel.h"

using namespace std::chrono_literals;

namespace {

// Set on a client that the stop button closed, so the request ends as a stop and not as a failure.
const char *const kStoppedByUser = "xingyuStoppedByUser";

bool stoppedByUser(const QPointer<QNetworkAccessManager> &client) {
    return !client || client->property(kStoppedByUser).toBool();
}

bool headersArrived(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// An HTTP status answer is still a body to read (the server's error text is in it); only
// transport failures are stream errors.
bool isTransportError(QNetworkReply *reply) {
    const auto e = reply->error();
    if (e == QNetworkReply::NoError || e == QNetworkReply::OperationCanceledError) return false;
    if (!headersArrived(reply)) return true;
    const bool contentError = e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError;
    const bool serverError = e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError;
    return !(contentError || serverError || e == QNetworkReply::ProtocolInvalidOperationError);
}

// Wakes on any sign of life of the reply (or its end), or after timeout: false then.
QCoro::Task<bool> waitForReply(QPointer<QNetworkReply> reply, std::chrono::milliseconds timeout, bool forHeaders) {
    if (!reply || reply->isFinished()) co_return true;
    if (forHeaders ? headersArrived(reply) : reply->bytesAvailable() > 0) co_return true;
    xingyu::SignalFunnel funnel;
    using F = xingyu::SignalFunnel;
    QObject::connect(reply, forHeaders ? &QNetworkReply::metaDataChanged : &QNetworkReply::readyRead, &funnel,
                     &F::fired);
    QObject::connect(reply, &QNetworkReply::finished, &funnel, &F::fired);
    QObject::connect(reply, &QObject::destroyed, &funnel, &F::fired);
    if (timeout <= 0ms) co_return false;
    co_return (co_await qCoro(&funnel, &F::fired, timeout)).has_value();
}

// Reads what waits in the reply in slices that stay in the cache, then tells the request once.
// False when a malformed byte broke the body (the request then ends as a lost connection).
bool takeWaiting(const QPointer<QNetworkReply> &reply, Utf8StreamDecoder &decoder, QString &decoded,
                 ChatStreamRequest *request) {
    constexpr qint64 kSlice = 64 * 1024;
    while (reply && reply->bytesAvailable() > 0 && !request->completed()) {
        const QByteArray bytes = reply->read(kSlice);
        const QStringView text = decoder.decode(bytes, decoded);
        if (decoder.malformed()) {
            // The text before the bad byte arrived intact; the rest of the body is broken.
            if (!decoder.textBeforeError().isEmpty()) request->receive(decoder.textBeforeError());
            request->tell();
            request->onConnectionLost(Utf8StreamDecoder::kMalformedText);
            return false;
        }
        if (!text.isEmpty()) request->receive(text);
    }
    request->tell();
    return true;
}

}  // namespace

ChatStreamConnection::ChatStreamConnection(QObject *parent) : QObject(parent) {}

ChatStreamConnection::~ChatStreamConnection() {
    if (_reply) _reply->abort();
    delete _client;
}

QPointer<QNetworkAccessManager> ChatStreamConnection::open() {
    _client = new QNetworkAccessManager();
    _reply = nullptr;
    return _client;
}

void ChatStreamConnection::cancel() {
    // Marked before the abort: the abort may wake the waiting request at once.
    if (_client) _client->setProperty(kStoppedByUser, true);
    if (_reply) _reply->abort();
    if (_client) {
        _client->deleteLater();
        _client = nullptr;
    }
}

QCoro::Task<bool> ChatStreamConnection::stream(QPointer<QNetworkAccessManager> client, QByteArray url, QString key,
                                               QByteArray body, ChatStreamRequest *request, QString logName) {
    QPointer<ChatStreamConnection> self(this);
    const NetworkParam network = remoteConfig().networkParam;
    if (!client) {  // stopped before the request went out
        request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
        co_return true;
    }

    QNetworkRequest httpRequest{QUrl::fromEncoded(url)};
    httpRequest.setRawHeader("Content-Type", "application/json");
    httpRequest.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    httpRequest.setRawHeader("X-Accel-Buffering", "no");
    QPointer<QNetworkReply> reply = client->post(httpRequest, body);
    if (self && _client == client) _reply = reply;

    // The response head within streamRequestTimeOutMil, else the send failed.
    const QDeadlineTimer headDeadline(std::chrono::milliseconds(network.streamRequestTimeOutMil));
    for (int guard = 0; guard < 100000; ++guard) {
        if (!reply || reply->isFinished() || headersArrived(reply) || headDeadline.hasExpired()) break;
        co_await waitForReply(reply, std::chrono::milliseconds(headDeadline.remainingTime()), true);
    }
    if (!reply || !headersArrived(reply)) {
        const bool stopped = stoppedByUser(client);
        if (reply) {
            if (!stopped)
                qCDebug(lcChatStream).noquote()
                    << logName
                    << "send failed:" << (reply->isFinished() ? reply->errorString() : QStringLiteral("timeout"));
            reply->abort();
            reply->deleteLater();
        }
        // The user's stop is never a failure of the request, even before its first byte.
        if (stopped) request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
        co_return stopped;
    }

    request->onStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    // The body: every chunk restarts the inactivity timer, which runs from the start of listening.
    Utf8StreamDecoder decoder;
    QString decoded;  // each read's text, in one buffer reused from read to read
    const auto silence = std::chrono::milliseconds(network.streamReceiveTimeOutMil);
    QElapsedTimer sinceChunk;
    sinceChunk.start();
    StreamFramePace pace;
    while (!request->completed()) {
        if (!reply) {
            request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
            break;
        }
        if (reply->bytesAvailable() > 0) {
            // Within a frame of the last read the bytes wait in the reply (the end is read at once).
            const std::chrono::nanoseconds wait = pace.untilDue();
            if (wait.count() > 0 && !reply->isFinished()) {
                co_await QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(wait));
                continue;
            }
            pace.taken();
            sinceChunk.restart();
            if (!takeWaiting(reply, decoder, decoded, request)) break;
            continue;
        }
        if (reply->isFinished()) {
            if (reply->error() == QNetworkReply::OperationCanceledError)
                request->onStreamError(ChatStreamRequest::kClosedWhileReceiving);
            else if (isTransportError(reply))
                request->onConnectionLost(reply->errorString());
            else if (decoder.unfinished())  // the body ended inside a character: its line is broken
                request->onConnectionLost(Utf8StreamDecoder::kUnfinishedText);
            else
                request->onBodyEnd();
            break;
        }
        const auto left = silence - std::chrono::milliseconds(sinceChunk.elapsed());
        const bool woke = co_await waitForReply(reply, left, false);
        if (!woke && reply && !reply->isFinished() && reply->bytesAvailable() == 0) {
            // Silence: close this request's connection (not a newer request's).
            request->onSilence();
            reply->abort();
            if (self && _client == client) {
                _client = nullptr;
                _reply = nullptr;
            }
        }
    }
    if (reply) {
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
    co_return true;
}
