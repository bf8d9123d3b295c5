/*
 * Turns the bytes of one socket into recorded requests and writes the answers the server picks for
 * them. Incoming data collects in a buffer; the parser takes one request from it, hands it to the
 * server and stays busy until the answer's last step has run, then resumes on what is left. An
 * answer becomes a list of timed or gated steps driven by the event loop. A generation number ties
 * pending steps to the live connection: raising it makes them return without writing.
 */
#include "support/fake_http_connection.h"

#include <QTcpSocket>
#include <QTimer>

#include "support/fake_http_names.h"

using fake_http::reasonPhrase;
using fake_http::sameName;

FakeHttpConnection::FakeHttpConnection(FakeHttpServer *server, QTcpSocket *socket, int serial)
    : QObject(server), _server(server), _socket(socket), _serial(serial) {
    // The socket arrives as a child of the listener; taking it over makes it die with this
    // connection.
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        ++_generation;  // pending writes of this connection are void
        deleteLater();
    });
    // The lifetime is read once here, so changing it later does not affect this connection.
    // Raising the generation first stops a half-played answer from writing more.
    if (server->_connectionLifetimeMs > 0) {
        QTimer::singleShot(server->_connectionLifetimeMs, this, [this] {
            ++_generation;
            if (_socket) _socket->disconnectFromHost();
        });
    }
}

void FakeHttpConnection::shutdown() {
    ++_generation;
    if (_socket) _socket->abort();
}

void FakeHttpConnection::onReadyRead() {
    if (!_socket) return;
    _buffer += _socket->readAll();
    parse();
}

void FakeHttpConnection::fail(int status, const QByteArray &why) {
    // Being busy ends the parse loop, so bytes after a bad request are never interpreted; the
    // answer then closes the connection.
    _busy = true;
    FakeResponse r = FakeResponse::text(status, why);
    r.connectionClose();
    play(r, false);
}

void FakeHttpConnection::parse() {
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
            // The head is dropped from the buffer and remembered in _haveHead, so when the body is
            // still incomplete the next call continues with the body instead of looking for a head
            // again.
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

bool FakeHttpConnection::parseHead(const QByteArray &head) {
    // Splitting on the line feed alone is enough because trimming each line removes the carriage
    // return.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return false;
    // Starts from an empty record so headers and query of the previous request on this connection
    // do not carry over.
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
        // A line without a colon, or with nothing before it, makes the whole head malformed.
        if (colon <= 0) return false;
        _current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Chunked framing wins over Content-Length in parse(), yet a Content-Length that is present
    // must still be a valid number within the limit. With neither header the length is 0 and the
    // request is complete at the end of its head.
    _chunkedBody = _current.header("Transfer-Encoding").toLower().contains("chunked");
    bool ok = true;
    const QByteArray cl = _current.header("Content-Length");
    _contentLength = cl.isEmpty() ? 0 : cl.toLongLong(&ok);
    return ok && _contentLength >= 0 && _contentLength <= FakeHttpServer::kMaxBodyBytes;
}

// Decodes from the start of the buffer on each call and removes nothing itself; on 0 the caller
// discards the partial body and retries when more bytes arrive. For "4\r\nWiki\r\n0\r\n\r\n" the
// position goes 0, 3, 9, 12, 14, the body is "Wiki" and consumed is 14.
int FakeHttpConnection::decodeChunked(QByteArray *body, qsizetype *consumed) {
    qsizetype pos = 0;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        const qsizetype eol = _buffer.indexOf("\r\n", pos);
        if (eol < 0) return 0;
        bool ok = false;
        // The size is hexadecimal, and anything after a semicolon is a chunk extension, which is
        // ignored.
        const qint64 size = _buffer.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
        // Checked before waiting for the data, so an oversized chunk is refused on its size line
        // alone.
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
        // The extra 2 bytes are the line break that follows the chunk data.
        if (_buffer.size() < pos + size + 2) return 0;
        body->append(_buffer.mid(pos, size));
        pos += size + 2;
    }
    return -1;
}

void FakeHttpConnection::finishRequest() {
    _current.connection = _serial;
    _current.atMs = _server->_clock.elapsed();
    // Past the cap requests are still answered, just no longer recorded.
    if (_server->_requests.size() < FakeHttpServer::kMaxRecordedRequests) _server->_requests.append(_current);
    // A slot on the signal may destroy this connection, so the signal gets a local copy and the
    // guarded pointer is tested before any member is touched again.
    const RecordedRequest request = _current;
    QPointer<FakeHttpConnection> self(this);
    emit _server->requestReceived(request);
    if (!self) return;
    // Set before playing so the parse loop stops here; further requests already in the buffer wait
    // for this answer to end.
    _busy = true;
    const bool clientCloses = sameName(request.header("Connection"), "close");
    play(_server->answerFor(request), clientCloses, request.method == "HEAD");
}

void FakeHttpConnection::play(const FakeResponse &r, bool closeAtEnd, bool headOnly) {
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
            // A scripted Content-Length is kept as given, even when it differs from the body size.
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

    QList<Step> steps{{r._headerDelayMs, head, {}}};
    bool truncated = false;
    if (!headOnly) {
        // The budget is the number of body bytes still allowed, before chunk framing. With two
        // pieces of 5 bytes and a limit of 7, the second is cut to 2 bytes, the answer counts as
        // truncated and the connection closes after it.
        qint64 budget = r._closeAfterBodyBytes < 0 ? whole.size() : r._closeAfterBodyBytes;
        for (const auto &p : r._pieces) {
            QByteArray bytes = p.bytes.left(qMax<qint64>(0, budget));
            truncated = truncated || bytes.size() < p.bytes.size();
            budget -= bytes.size();
            // An empty piece must not be framed, since a chunk of size 0 would end the body early;
            // it still keeps its delay and gate.
            if (r._framing == Framing::Chunked && !bytes.isEmpty())
                bytes = QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
            steps.append({p.delayMs, bytes, p.gate});
            if (truncated) break;
        }
        // A truncated answer goes without the final chunk, so the client can tell that the body is
        // unfinished.
        if (r._framing == Framing::Chunked && !truncated) steps.append({0, "0\r\n\r\n", {}});
    }
    if (truncated) closeAtEnd = true;
    // The steps are shared because the timers and gate connections that use them outlive this
    // call.
    runStep(std::make_shared<QList<Step>>(std::move(steps)), 0, closeAtEnd, _generation);
}

void FakeHttpConnection::runStep(const Steps &steps, int i, bool closeAtEnd, int generation) {
    if (generation != _generation || !_socket) return;
    // The gate is awaited before the delay starts, so a step with both waits its delay after the
    // opening. The step is then re-entered and the generation checked again.
    if (i < steps->size() && steps->at(i).gate && !steps->at(i).gate->isOpen()) {
        connect(
            steps->at(i).gate.get(), &FakeGate::opened, this,
            [this, steps, i, closeAtEnd, generation] { runStep(steps, i, closeAtEnd, generation); },
            Qt::SingleShotConnection);
        return;
    }
    if (i >= steps->size()) {
        if (closeAtEnd) {
            _socket->disconnectFromHost();
            return;
        }
        _busy = false;
        // Bytes already moved to the buffer raise no new readyRead, so parsing has to be restarted
        // here for waiting requests. The timer lets the current call chain unwind first.
        QTimer::singleShot(0, this, [this] { parse(); });
        return;
    }
    QTimer::singleShot(steps->at(i).delayMs, this, [this, steps, i, closeAtEnd, generation] {
        // The connection may have been shut down or lost during the delay.
        if (generation != _generation || !_socket) return;
        if (!steps->at(i).bytes.isEmpty()) {
            _socket->write(steps->at(i).bytes);
            // Pushes each piece out now, so that it does not sit in the socket's write buffer and
            // merge with the next one.
            _socket->flush();
        }
        runStep(steps, i + 1, closeAtEnd, generation);
    });
}
