#pragma once

// A scripted HTTP/1.1 peer on 127.0.0.1 for tests. Runs on the test's event loop (single thread).
//
//   FakeHttpServer server;
//   QVERIFY(server.start());
//   server.route("GET", "/v1/models") = FakeResponse::json(200, QJsonObject{{"ok", true}});
//   server.route("POST", "/v1/chat/completions")
//         .sse({"{\"a\":1}", "[DONE]"}, 20)            // "data: ...\n\n" pieces 20 ms apart
//         .chunked();
//   server.route("GET", "/hang").neverAnswer();
//   server.handle("POST", "/v1/functions/", [](const RecordedRequest &r) {
//       return FakeResponse::json(201, QJsonObject{{"echo", r.json()}});
//   });
//   ... client calls server.url("/v1/models") ...
//   QCOMPARE(server.requestsTo("/v1/models").size(), 1);
//
// Matching: exact (method, path) routes first, then the handler with the longest matching path
// prefix; method "*" matches any method. Unmatched requests get 404 with a JSON body and are recorded.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QString path;       // percent-decoded, without the query
    QByteArray target;  // the request target exactly as sent (path and query)
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;  // in arrival order, names as sent
    QByteArray body;                               // complete (Content-Length or de-chunked)
    int connection = 0;                            // which TCP connection carried it (1, 2, ...)
    qint64 atMs = 0;                               // milliseconds since the server started

    QByteArray header(const QByteArray &name) const;  // case-insensitive, "" when absent
    QString queryItem(const QString &name) const { return query.queryItemValue(name, QUrl::FullyDecoded); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QJsonValue jsonValue() const;  // the body parsed as any JSON value (Undefined when malformed)
};

// A gate the test opens: a piece scripted after it is written only then, so a test decides when a
// response goes on instead of a delay that a slow machine may outlast.
//   auto gate = std::make_shared<FakeGate>();
//   server.route("GET", "/pkg").piece(first).piece(rest, gate);
//   ... check the state after `first` ...
//   gate->open();
class FakeGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return _open; }
    void open() {
        if (_open) return;
        _open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool _open = false;
};

// One scripted answer. Builder methods return *this so they chain.
class FakeResponse {
public:
    struct Piece {
        QByteArray bytes;
        int delayMs = 0;                 // wait before writing this piece
        std::shared_ptr<FakeGate> gate;  // and, when set, until it is open
    };
    enum class Framing {
        ContentLength,    // Content-Length header, connection kept alive (default)
        Chunked,          // Transfer-Encoding: chunked, one chunk per piece
        ConnectionClose,  // no length; "Connection: close" and the end of the body closes the socket
    };

    FakeResponse(int status = 200) : _status(status) {}  // NOLINT: implicit on purpose

    // Whole answers: server.route("GET", "/x") = FakeResponse::json(200, QJsonObject{...});
    // [[nodiscard]] because route(...).json(...) would call the factory and silently drop its result;
    // to change a route in place chain the builders instead: route(...).status(201).jsonBody(v).
    [[nodiscard]] static FakeResponse json(int status, const QJsonValue &value);
    [[nodiscard]] static FakeResponse json(int status, const QByteArray &rawJson);
    [[nodiscard]] static FakeResponse text(int status, const QByteArray &body,
                                           const QByteArray &contentType = "text/plain; charset=utf-8");
    [[nodiscard]] static FakeResponse never();  // accepts the request and never writes a byte

    FakeResponse &status(int code) {
        _status = code;
        return *this;
    }
    FakeResponse &reason(const QByteArray &phrase) {
        _reason = phrase;
        return *this;
    }
    // Adds a header; a later header of the same name (case-insensitive) replaces the earlier one.
    FakeResponse &header(const QByteArray &name, const QByteArray &value);
    FakeResponse &contentType(const QByteArray &value) { return header("Content-Type", value); }
    // Replaces the body by one piece.
    FakeResponse &body(const QByteArray &bytes);
    FakeResponse &jsonBody(const QJsonValue &value);  // also sets the JSON content type
    FakeResponse &jsonBody(const QByteArray &rawJson);
    // Appends one piece written after delayMs.
    FakeResponse &piece(const QByteArray &bytes, int delayMs = 0);
    // Appends one piece written once the gate is open.
    FakeResponse &piece(const QByteArray &bytes, std::shared_ptr<FakeGate> gate);
    // Replaces the body by these pieces, each written delayMs after the previous one.
    FakeResponse &pieces(const QList<QByteArray> &parts, int delayMs = 0);
    // Re-splits the whole body at these byte offsets (any byte: inside UTF-8 sequences or JSON);
    // every piece after the first waits delayMs.
    FakeResponse &splitAt(const QList<int> &offsets, int delayMs = 0);
    // Splits the whole body into pieces of n bytes, each after the first waiting delayMs.
    FakeResponse &splitEvery(int n, int delayMs = 0);
    // An event stream: one "data: <d>\n\n" piece per entry, delayMs apart; sets the content type.
    FakeResponse &sse(const QList<QByteArray> &datas, int delayMs = 0);
    FakeResponse &sse(const QStringList &datas, int delayMs = 0);
    // Waits before the status line.
    FakeResponse &headerDelay(int ms) {
        _headerDelayMs = ms;
        return *this;
    }
    FakeResponse &chunked() {
        _framing = Framing::Chunked;
        return *this;
    }
    FakeResponse &connectionClose() {
        _framing = Framing::ConnectionClose;
        return *this;
    }
    FakeResponse &contentLength() {
        _framing = Framing::ContentLength;
        return *this;
    }
    // Closes the connection after this many body bytes (headers are sent in full); with
    // Content-Length framing the header still announces the whole body, so the client sees a short read.
    FakeResponse &closeAfterBodyBytes(qint64 n) {
        _closeAfterBodyBytes = n;
        return *this;
    }
    // Closes the connection as soon as the request has arrived, without a byte of answer.
    FakeResponse &closeWithoutAnswer() {
        _closeWithoutAnswer = true;
        return *this;
    }
    // Accepts the request and never writes a byte.
    FakeResponse &neverAnswer() {
        _neverAnswer = true;
        return *this;
    }

    int statusCode() const { return _status; }
    QByteArray wholeBody() const;
    const QList<Piece> &bodyPieces() const { return _pieces; }

    // Builds "data: <d>\n\n" pieces.
    static QList<QByteArray> sseEvents(const QList<QByteArray> &datas);

private:
    friend class FakeHttpConnection;
    int _status = 200;
    QByteArray _reason;
    QList<QPair<QByteArray, QByteArray>> _headers;
    QList<Piece> _pieces;
    Framing _framing = Framing::ContentLength;
    int _headerDelayMs = 0;
    qint64 _closeAfterBodyBytes = -1;
    bool _closeWithoutAnswer = false;
    bool _neverAnswer = false;
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest &)>;

class FakeHttpConnection;

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 on a free port (or on `port`). False when it cannot listen.
    bool start(quint16 port = 0);
    void stop();  // closes the listener and every open connection
    bool isListening() const;
    quint16 port() const;
    QUrl baseUrl() const;                         // http://127.0.0.1:<port>
    QUrl url(const QString &pathAndQuery) const;  // baseUrl + "/x?y=z"

    // The scripted answer for every request to (method, path); calling it again for the same
    // route resets it. The reference stays valid until the route is replaced or cleared.
    FakeResponse &route(const QByteArray &method, const QString &path);
    // Answers in turn: the first request gets the first, ...; the last repeats.
    void routeSequence(const QByteArray &method, const QString &path, QList<FakeResponse> answers);
    // Computes the answer from the request, for every path starting with pathPrefix.
    void handle(const QByteArray &method, const QString &pathPrefix, FakeHandler handler);
    void clearRoutes();

    const QList<RecordedRequest> &requests() const { return _requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    RecordedRequest lastRequest() const { return _requests.isEmpty() ? RecordedRequest{} : _requests.last(); }
    void clearRequests() { _requests.clear(); }
    int connectionCount() const { return _connectionSerial; }  // connections accepted since construction
    int openConnections() const;

    // Every connection is closed this long after it was accepted (0: never), so nothing a test
    // scripts can keep a socket open for ever. Applies to connections accepted afterwards.
    void setConnectionLifetime(int ms) { _connectionLifetimeMs = ms; }
    int connectionLifetime() const { return _connectionLifetimeMs; }

    // Bounds that keep a misbehaving client from growing the server without limit.
    static constexpr int kMaxConnections = 512;
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;
    static constexpr int kMaxRecordedRequests = 10000;

signals:
    void requestReceived(const RecordedRequest &request);

private:
    friend class FakeHttpConnection;
    struct Route {
        QList<FakeResponse> answers;
        int served = 0;
    };
    struct Handler {
        QByteArray method;
        QString prefix;
        FakeHandler fn;
    };
    FakeResponse answerFor(const RecordedRequest &request);
    void onNewConnection();

    QTcpServer *_server;
    QHash<QString, std::shared_ptr<Route>> _routes;  // key: METHOD + ' ' + path
    QList<Handler> _handlers;
    QList<RecordedRequest> _requests;
    QList<QPointer<FakeHttpConnection>> _connections;
    int _connectionSerial = 0;
    int _connectionLifetimeMs = 120000;
    QElapsedTimer _clock;
};
