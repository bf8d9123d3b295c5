#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "support/fake_http_server.h"

class QTcpSocket;

// One TCP connection of FakeHttpServer: parses requests one after the other and plays their
// scripted answers.
class FakeHttpConnection : public QObject {
public:
    FakeHttpConnection(FakeHttpServer *server, QTcpSocket *socket, int serial);

    void shutdown();

private:
    struct Step {
        int delayMs;
        QByteArray bytes;
        std::shared_ptr<FakeGate> gate;  // written only once this is open (when set)
    };
    using Steps = std::shared_ptr<QList<Step>>;

    void onReadyRead();
    void fail(int status, const QByteArray &why);
    // Parses as many complete requests as the buffer holds, answering one at a time.
    void parse();
    bool parseHead(const QByteArray &head);
    // 1: complete, 0: need more bytes, -1: malformed.
    int decodeChunked(QByteArray *body, qsizetype *consumed);
    void finishRequest();
    void play(const FakeResponse &r, bool closeAtEnd, bool headOnly = false);
    void runStep(const Steps &steps, int i, bool closeAtEnd, int generation);

    FakeHttpServer *_server;
    QPointer<QTcpSocket> _socket;
    int _serial;
    int _generation = 0;
    QByteArray _buffer;
    bool _busy = false;
    bool _haveHead = false;
    bool _chunkedBody = false;
    qint64 _contentLength = 0;
    RecordedRequest _current;
};
