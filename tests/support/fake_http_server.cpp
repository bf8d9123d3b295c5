#include "support/fake_http_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <exception>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (sameName(h.first, name)) return h.second;
    }
    return {};
}

QJsonValue RecordedRequest::jsonValue() const {
    // Wrapping lets QJsonDocument parse scalars too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
    if (!doc.isArray() || doc.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// ---------------------------------------------------------------------------------------------
// FakeResponse

FakeResponse FakeResponse::json(int status, const QJsonValue &value) {
    FakeResponse r(status);
    r.jsonBody(value);
    return r;
}

FakeResponse FakeResponse::json(int status, const QByteArray &rawJson) {
    FakeResponse r(status);
    r.jsonBody(rawJson);
    return r;
}

FakeResponse FakeResponse::text(int status, const QByteArray &bytes, const QByteArray &type) {
    FakeResponse r(status);
    r.contentType(type).body(bytes);
    return r;
}

FakeResponse FakeResponse::never() {
    FakeResponse r;
    r.neverAnswer();
    return r;
}

FakeResponse &FakeResponse::jsonBody(const QByteArray &rawJson) {
    contentType("application/json; charset=utf-8");
    return body(rawJson);
}

FakeResponse &FakeResponse::header(const QByteArray &name, const QByteArray &value) {
    for (auto &h : _headers) {
        if (sameName(h.first, name)) {
            h.second = value;
            return *this;
        }
    }
    _headers.append({name, value});
    return *this;
}

FakeResponse &FakeResponse::body(const QByteArray &bytes) {
    _pieces = {Piece{bytes, 0}};
    return *this;
}

FakeResponse &FakeResponse::jsonBody(const QJsonValue &value) {
    QByteArray bytes;
    if (value.isObject()) {
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // Scalars: serialise inside an array and strip the brackets.
        bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        bytes = bytes.mid(1, bytes.size() - 2);
    }
    contentType("application/json; charset=utf-8");
    return body(bytes);
}

FakeResponse &FakeResponse::piece(const QByteArray &bytes, int delayMs) {
    _pieces.append(Piece{bytes, delayMs});
    return *this;
}

FakeResponse &FakeResponse::pieces(const QList<QByteArray> &parts, int delayMs) {
    _pieces.clear();
    for (const auto &p : parts) _pieces.append(Piece{p, _pieces.isEmpty() ? 0 : delayMs});
    return *this;
}

QByteArray FakeResponse::wholeBody() const {
    QByteArray all;
    for (const auto &p : _pieces) all += p.bytes;
    return all;
}

FakeResponse &FakeResponse::splitAt(const QList<int> &offsets, int delayMs) {
    const QByteArray all = wholeBody();
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int at : offsets) {
        const qsizetype cut = qBound<qsizetype>(from, at, all.size());
        parts.append(all.mid(from, cut - from));
        from = cut;
    }
    parts.append(all.mid(from));
    return pieces(parts, delayMs);
}

FakeResponse &FakeResponse::splitEvery(int n, int delayMs) {
    const QByteArray all = wholeBody();
    QList<QByteArray> parts;
    const int step = qMax(1, n);
    for (qsizetype i = 0; i < all.size(); i += step) parts.append(all.mid(i, step));
    if (parts.isEmpty()) parts.append(QByteArray());
    return pieces(parts, delayMs);
}

QList<QByteArray> FakeResponse::sseEvents(const QList<QByteArray> &datas) {
    QList<QByteArray> out;
    out.reserve(datas.size());
    for (const auto &d : datas) out.append("data: " + d + "\n\n");
    return out;
}

FakeResponse &FakeResponse::sse(const QList<QByteArray> &datas, int delayMs) {
    contentType("text/event-stream; charset=utf-8");
    return pieces(sseEvents(datas), delayMs);
}

FakeResponse &FakeResponse::sse(const QStringList &datas, int delayMs) {
    QList<QByteArray> bytes;
    for (const auto &d : datas) bytes.append(d.toUtf8());
    return sse(bytes, delayMs);
}

// ---------------------------------------------------------------------------------------------
// One TCP connection: parses requests one after the other and plays their scripted answers.

class FakeHttpConnection : public QObject {
public:
    FakeHttpConnection(FakeHttpServer *server, QTcpSocket *socket, int serial)
        : QObject(server), _server(server), _socket(socket), _serial(serial) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            ++_generation;  // pending writes of this connection are void
            deleteLater();
        });
        if (server->_connectionLifetimeMs > 0) {
            QTimer::singleShot(server->_connectionLifetimeMs, this, [this] {
                ++_generation;
                if (_socket) _socket->disconnectFromHost();
            });
        }
    }

    void shutdown() {
        ++_generation;
        if (_socket) _socket->abort();
    }

private:
    struct Step {
        int delayMs;
        QByteArray bytes;
    };

    void onReadyRead() {
        if (!_socket) return;
        _buffer += _socket->readAll();
        parse();
    }

    void fail(int status, const QByteArray &why) {
        _busy = true;
        FakeResponse r = FakeResponse::text(status, why);
        r.connectionClose();
        play(r, false);
    }

    // Parses as many complete requests as the buffer holds, answering one at a time.
    void parse() {
        while (!_busy) {
            if (!_haveHead) {
                const qsizetype end = _buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (_buffer.size() > FakeHttpServer::kMaxHeaderBytes) fail(431, "header too large");
                    return;
                }
                if (!parseHead(_buffer.left(end))) {
                    fail(400, "malformed request");
                    return;
                }
                _buffer.remove(0, end + 4);
                _haveHead = true;
            }
            QByteArray body;
            qsizetype consumed = 0;
            if (_chunkedBody) {
                const int rc = decodeChunked(&body, &consumed);
                if (rc < 0) {
                    fail(400, "malformed chunked body");
                    return;
                }
                if (rc == 0) return;
            } else {
                if (_buffer.size() < _contentLength) return;
                body = _buffer.left(_contentLength);
                consumed = _contentLength;
            }
            _buffer.remove(0, consumed);
            _haveHead = false;
            _current.body = body;
            finishRequest();
        }
    }

    bool parseHead(const QByteArray &head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return false;
        _current = RecordedRequest{};
        _current.method = first[0];
        _current.target = first[1];
        const qsizetype q = first[1].indexOf('?');
        const QByteArray rawPath = q < 0 ? first[1] : first[1].left(q);
        _current.path = QUrl::fromPercentEncoding(rawPath);
        if (q >= 0) _current.query = QUrlQuery(QString::fromUtf8(first[1].mid(q + 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            _current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        _chunkedBody = _current.header("Transfer-Encoding").toLower().contains("chunked");
        bool ok = true;
        const QByteArray cl = _current.header("Content-Length");
        _contentLength = cl.isEmpty() ? 0 : cl.toLongLong(&ok);
        return ok && _contentLength >= 0 && _contentLength <= FakeHttpServer::kMaxBodyBytes;
    }

    // 1: complete, 0: need more bytes, -1: malformed.
    int decodeChunked(QByteArray *body, qsizetype *consumed) {
        qsizetype pos = 0;
        for (int guard = 0; guard < 1'000'000; ++guard) {
            const qsizetype eol = _buffer.indexOf("\r\n", pos);
            if (eol < 0) return 0;
            bool ok = false;
            const qint64 size = _buffer.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || body->size() + size > FakeHttpServer::kMaxBodyBytes) return -1;
            pos = eol + 2;
            if (size == 0) {
                // Trailers until an empty line.
                for (int t = 0; t < 1000; ++t) {
                    const qsizetype tEol = _buffer.indexOf("\r\n", pos);
                    if (tEol < 0) return 0;
                    const bool empty = tEol == pos;
                    pos = tEol + 2;
                    if (empty) {
                        *consumed = pos;
                        return 1;
                    }
                }
                return -1;
            }
            if (_buffer.size() < pos + size + 2) return 0;
            body->append(_buffer.mid(pos, size));
            pos += size + 2;
        }
        return -1;
    }

    void finishRequest() {
        _current.connection = _serial;
        _current.atMs = _server->_clock.elapsed();
        if (_server->_requests.size() < FakeHttpServer::kMaxRecordedRequests) _server->_requests.append(_current);
        const RecordedRequest request = _current;
        QPointer<FakeHttpConnection> self(this);
        emit _server->requestReceived(request);
        if (!self) return;
        _busy = true;
        const bool clientCloses = sameName(request.header("Connection"), "close");
        play(_server->answerFor(request), clientCloses, request.method == "HEAD");
    }

    void play(const FakeResponse &r, bool closeAtEnd, bool headOnly = false) {
        if (r._neverAnswer) return;  // stays busy: later requests on this connection wait forever too
        if (r._closeWithoutAnswer) {
            _socket->disconnectFromHost();
            return;
        }
        using Framing = FakeResponse::Framing;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r._status) + ' ' +
                          (r._reason.isEmpty() ? reasonPhrase(r._status) : r._reason) + "\r\n";
        bool hasLength = false;
        for (const auto &h : r._headers) {
            head += h.first + ": " + h.second + "\r\n";
            hasLength = hasLength || sameName(h.first, "Content-Length");
        }
        const QByteArray whole = r.wholeBody();
        switch (r._framing) {
            case Framing::ContentLength:
                if (!hasLength) head += "Content-Length: " + QByteArray::number(whole.size()) + "\r\n";
                break;
            case Framing::Chunked:
                head += "Transfer-Encoding: chunked\r\n";
                break;
            case Framing::ConnectionClose:
                closeAtEnd = true;
                break;
        }
        if (closeAtEnd || r._closeAfterBodyBytes >= 0) head += "Connection: close\r\n";
        head += "\r\n";

        QList<Step> steps{{r._headerDelayMs, head}};
        bool truncated = false;
        if (!headOnly) {
            qint64 budget = r._closeAfterBodyBytes < 0 ? whole.size() : r._closeAfterBodyBytes;
            for (const auto &p : r._pieces) {
                QByteArray bytes = p.bytes.left(qMax<qint64>(0, budget));
                truncated = truncated || bytes.size() < p.bytes.size();
                budget -= bytes.size();
                if (r._framing == Framing::Chunked && !bytes.isEmpty())
                    bytes = QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
                steps.append({p.delayMs, bytes});
                if (truncated) break;
            }
            if (r._framing == Framing::Chunked && !truncated) steps.append({0, "0\r\n\r\n"});
        }
        if (truncated) closeAtEnd = true;
        runStep(std::make_shared<QList<Step>>(std::move(steps)), 0, closeAtEnd, _generation);
    }

    void runStep(std::shared_ptr<QList<Step>> steps, int i, bool closeAtEnd, int generation) {
        if (generation != _generation || !_socket) return;
        if (i >= steps->size()) {
            if (closeAtEnd) {
                _socket->disconnectFromHost();
                return;
            }
            _busy = false;
            QTimer::singleShot(0, this, [this] { parse(); });
            return;
        }
        QTimer::singleShot(steps->at(i).delayMs, this, [this, steps, i, closeAtEnd, generation] {
            if (generation != _generation || !_socket) return;
            if (!steps->at(i).bytes.isEmpty()) {
                _socket->write(steps->at(i).bytes);
                _socket->flush();
            }
            runStep(steps, i + 1, closeAtEnd, generation);
        });
    }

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

// ---------------------------------------------------------------------------------------------
// FakeHttpServer

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    _server->setMaxPendingConnections(kMaxConnections);
}

FakeHttpServer::~FakeHttpServer() {
    stop();
}

bool FakeHttpServer::start(quint16 port) {
    _clock.start();
    return _server->isListening() || _server->listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::stop() {
    _server->close();
    for (const auto &c : std::as_const(_connections)) {
        if (c) {
            c->shutdown();
            delete c.data();
        }
    }
    _connections.clear();
}

bool FakeHttpServer::isListening() const {
    return _server->isListening();
}
quint16 FakeHttpServer::port() const {
    return _server->serverPort();
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const {
    QString p = pathAndQuery;
    if (!p.startsWith(u'/')) p.prepend(u'/');
    return QUrl(baseUrl().toString() + p);
}

FakeResponse &FakeHttpServer::route(const QByteArray &method, const QString &path) {
    auto r = std::make_shared<Route>();
    r->answers.append(FakeResponse(200));
    _routes.insert(QString::fromLatin1(method.toUpper()) + u' ' + path, r);
    return r->answers.first();
}

void FakeHttpServer::routeSequence(const QByteArray &method, const QString &path, QList<FakeResponse> answers) {
    auto r = std::make_shared<Route>();
    r->answers = std::move(answers);
    if (r->answers.isEmpty()) r->answers.append(FakeResponse(200));
    _routes.insert(QString::fromLatin1(method.toUpper()) + u' ' + path, r);
}

void FakeHttpServer::handle(const QByteArray &method, const QString &pathPrefix, FakeHandler handler) {
    _handlers.append(Handler{method.toUpper(), pathPrefix, std::move(handler)});
}

void FakeHttpServer::clearRoutes() {
    _routes.clear();
    _handlers.clear();
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QString &path) const {
    QList<RecordedRequest> out;
    for (const auto &r : _requests) {
        if (r.path == path) out.append(r);
    }
    return out;
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray &method, const QString &path) const {
    QList<RecordedRequest> out;
    for (const auto &r : _requests) {
        if (r.path == path && sameName(r.method, method)) out.append(r);
    }
    return out;
}

int FakeHttpServer::openConnections() const {
    int n = 0;
    for (const auto &c : _connections) n += c ? 1 : 0;
    return n;
}

FakeResponse FakeHttpServer::answerFor(const RecordedRequest &request) {
    const QString method = QString::fromLatin1(request.method.toUpper());
    for (const QString &key : {method + u' ' + request.path, QStringLiteral("* ") + request.path}) {
        const auto it = _routes.constFind(key);
        if (it != _routes.constEnd()) {
            Route &route = **it;
            const int index = qMin<int>(route.served, route.answers.size() - 1);
            ++route.served;
            return route.answers.at(index);
        }
    }
    const Handler *best = nullptr;
    for (const auto &h : _handlers) {
        if ((h.method == "*" || h.method == request.method.toUpper()) && request.path.startsWith(h.prefix) &&
            (!best || h.prefix.size() >= best->prefix.size()))
            best = &h;
    }
    if (best) {
        const FakeHandler fn = best->fn;  // the handler may add routes
        try {
            return fn(request);
        } catch (const std::exception &e) {
            return FakeResponse::json(500, QJsonObject{{"error", QString::fromUtf8(e.what())}});
        }
    }
    return FakeResponse::json(404, QJsonObject{{"error", "no route"}, {"path", request.path}});
}

void FakeHttpServer::onNewConnection() {
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        // Drop dead entries so the list stays bounded.
        _connections.removeIf([](const QPointer<FakeHttpConnection> &c) { return c.isNull(); });
        if (_connections.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _connections.append(new FakeHttpConnection(this, socket, ++_connectionSerial));
    }
}
