#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include "ai_chat/repository/impl/chat_stream_request.h"

class QNetworkAccessManager;
class QNetworkReply;

// The network side of a repository's streamed completions: a fresh client per request, so the
// stop button closes exactly the running one, and the loop that feeds a response into its
// ChatStreamRequest under the configured head and silence time-outs.
class ChatStreamConnection : public QObject {
    Q_OBJECT
public:
    explicit ChatStreamConnection(QObject *parent = nullptr);
    ~ChatStreamConnection() override;

    // The client of the next request; it replaces (but does not close) the one before.
    QPointer<QNetworkAccessManager> open();
    // Closes the running request's client; its stream then ends as a user stop.
    void cancel();

    // Posts body to url and feeds the answer into request until it completes. False when no
    // response head came within streamRequestTimeOutMil (the request was never answered); a stop
    // before the head completes the request as a stop.
    // logName prefixes the one warning line of a failed send.
    QCoro::Task<bool> stream(QPointer<QNetworkAccessManager> client, QByteArray url, QString key, QByteArray body,
                             ChatStreamRequest *request, QString logName);

private:
    QPointer<QNetworkAccessManager> _client;
    QPointer<QNetworkReply> _reply;
};
