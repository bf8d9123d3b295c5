/*
 * Accepts loopback connections, keeps the scripted routes and handlers, and picks the answer for
 * each parsed request. Every accepted socket gets its own connection object, which appends to the
 * request log here, emits the signal and then asks for the answer. Connections are held through
 * guarded pointers because they delete themselves on disconnect. Routes keep a count of requests
 * served, which is how a sequence advances.
 */
#include "support/fake_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <exception>

#include "support/fake_http_connection.h"
#include "support/fake_http_names.h"

using fake_http::sameName;

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent), _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    _server->setMaxPendingConnections(kMaxConnections);
}

FakeHttpServer::~FakeHttpServer() {
    stop();
}

bool FakeHttpServer::start(quint16 port) {
    // The clock restarts on each call, even when already listening, so request times count from
    // the latest start.
    _clock.start();
    return _server->isListening() || _server->listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::stop() {
    _server->close();
    for (const auto &c : std::as_const(_connections)) {
        if (c) {
            // Shutdown voids pending steps and aborts the socket; deleting at once, not later,
            // means no connection outlives stop(). Entries that already deleted themselves are
            // null and skipped.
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
    // A fresh entry replaces any old one, which also resets its served count. Being held by shared
    // pointer, it does not move when the hash grows, so the returned reference survives adding
    // other routes.
    auto r = std::make_shared<Route>();
    r->answers.append(FakeResponse(200));
    _routes.insert(QString::fromLatin1(method.toUpper()) + u' ' + path, r);
    return r->answers.first();
}

void FakeHttpServer::routeSequence(const QByteArray &method, const QString &path, QList<FakeResponse> answers) {
    auto r = std::make_shared<Route>();
    r->answers = std::move(answers);
    // Keeps the list non-empty, which the index calculation in answerFor() relies on: an empty
    // sequence answers a plain 200.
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
    // A route for the exact method beats a "*" route on the same path, whichever was added first.
    for (const QString &key : {method + u' ' + request.path, QStringLiteral("* ") + request.path}) {
        const auto it = _routes.constFind(key);
        if (it != _routes.constEnd()) {
            Route &route = **it;
            // With two answers, the served counts 0, 1, 2 give the indexes 0, 1, 1, so the last
            // answer repeats.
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
        // The copy matters because adding a handler can reallocate the list that best points into.
        const FakeHandler fn = best->fn;  // the handler may add routes
        try {
            return fn(request);
        } catch (const std::exception &e) {
            // An exception from a handler becomes a 500 answer instead of escaping into the event
            // loop.
            return FakeResponse::json(500, QJsonObject{{"error", QString::fromUtf8(e.what())}});
        }
    }
    return FakeResponse::json(404, QJsonObject{{"error", "no route"}, {"path", request.path}});
}

void FakeHttpServer::onNewConnection() {
    // One signal may stand for several waiting sockets, so the queue is drained completely.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        // Drop dead entries so the list stays bounded.
        _connections.removeIf([](const QPointer<FakeHttpConnection> &c) { return c.isNull(); });
        if (_connections.size() >= kMaxConnections) {
            // Over the cap the client sees its connection dropped without an answer, and no serial
            // number is used up.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _connections.append(new FakeHttpConnection(this, socket, ++_connectionSerial));
    }
}
