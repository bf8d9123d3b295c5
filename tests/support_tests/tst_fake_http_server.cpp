/*
 * Exercises the fake HTTP server over real loopback sockets, mostly through QNetworkAccessManager
 * and twice through a raw QTcpSocket that writes request bytes by hand. A typical test registers
 * an answer on the shared server, sends a request with fetch(), then compares both ends: Fetched
 * holds what the client saw, and the server's request log holds what arrived. The server and the
 * access manager live as long as the test object, so init() starts the server and cleanup() stops
 * it and empties its routes and log between tests. The last test needs no route: it checks how
 * waitForRethrow hands back results, exceptions and time-outs of coroutines.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QCoroTimer>
#include <QTcpSocket>
#include <QTest>

#include "support/coro_test.h"
#include "support/fake_http_server.h"

namespace {

struct Fetched {
    // Stays 0 when no status line arrived, because the missing attribute converts to 0.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QByteArray> reads;  // what each readyRead delivered
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // Keys are stored in lower case by fetch(), which is why header() lowers its argument:
    // header("X-Trace") looks up "x-trace".
    QHash<QByteArray, QByteArray> headers;
};

// Sends one request and waits (bounded) for it to finish; the transfer time-out stops a hung answer.
Fetched fetch(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &method = "GET",
              const QByteArray &body = {}, int transferTimeoutMs = 5000,
              const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    QNetworkRequest req(url);
    // Aborts the request when no bytes move for this long; the reply then finishes with
    // OperationCanceledError.
    req.setTransferTimeout(transferTimeoutMs);
    for (const auto &h : headers) req.setRawHeader(h.first, h.second);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    Fetched out;
    // readAll() empties the buffer on each signal, so one entry of reads is exactly one delivery,
    // and tests can tell a split body from one that came whole.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&out, reply] {
        const QByteArray got = reply->readAll();
        out.reads.append(got);
        out.body += got;
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The extra 5 s let the client's own time-out fire first: with a limit of 300 ms this waits up
    // to 5300 ms, so a hung answer ends as a network error and not as this warning.
    if (!finished.wait(transferTimeoutMs + 5000)) qWarning("request did not finish");
    // An aborted reply is already closed and cannot be read. Bytes picked up here count towards
    // body but not towards reads.
    if (reply->isOpen()) out.body += reply->readAll();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    for (const auto &h : reply->rawHeaderPairs()) out.headers.insert(h.first.toLower(), h.second);
    reply->deleteLater();
    return out;
}

}  // namespace

class tst_FakeHttpServer : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(server.start()); }
    // Qt Test calls this after each test function and each data row, also after a failed one.
    // Exact counts such as requests().size() == 1 depend on the log being empty at the start.
    void cleanup() {
        server.stop();
        server.clearRoutes();
        server.clearRequests();
    }

    void recordsEveryPartOfTheRequest() {
        server.route("POST", "/v1/items").status(201).jsonBody(QJsonObject{{"id", 7}}).header("X-Trace", "abc");
        const QByteArray body = R"({"name":"星屿","n":1})";
        // %E6%98%9F is the UTF-8 form of 星, so the query check below also covers percent-decoding.
        const auto got = fetch(nam, server.url("/v1/items?q=%E6%98%9F&max_results=3"), "POST", body, 5000,
                               {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}});
        QCOMPARE(got.status, 201);
        QCOMPARE(got.body, QByteArray(R"({"id":7})"));
        QCOMPARE(got.header("X-Trace"), QByteArray("abc"));
        QCOMPARE(server.baseUrl().host(), QStringLiteral("127.0.0.1"));

        QCOMPARE(server.requests().size(), 1);
        // The path is matched without its query string. value(0) yields an empty record when
        // nothing matched, so the comparisons fail instead of the test crashing.
        const RecordedRequest r = server.requestsTo("POST", "/v1/items").value(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/v1/items"));
        QCOMPARE(r.queryItem("q"), QStringLiteral("星"));
        QCOMPARE(r.queryItem("max_results"), QStringLiteral("3"));
        // Sent as "Authorization" and looked up in lower case: names must match regardless of
        // case.
        QCOMPARE(r.header("authorization"), QByteArray("Bearer k"));
        QCOMPARE(r.body, body);
        QCOMPARE(r.json().value("name").toString(), QStringLiteral("星屿"));
    }

    void bodyPiecesArriveSeparatelyAndIntact_data() {
        QTest::addColumn<int>("framing");
        QTest::newRow("content-length") << 0;
        QTest::newRow("chunked") << 1;
        QTest::newRow("connection-close") << 2;
    }
    void bodyPiecesArriveSeparatelyAndIntact() {
        QFETCH(int, framing);
        // 21 bytes in UTF-8: 9 up to the opening quote of the text, 6 for the two Chinese
        // characters, 4 for the emoji, 2 to close. The emoji starts at 15, so inEmoji is 17 and
        // the pieces are 3, 14 and 4 bytes long.
        const QByteArray whole = QStringLiteral(R"({"text":"你好😀"})").toUtf8();
        // Cut inside the JSON key and inside the four-byte emoji.
        const int inEmoji = whole.indexOf("\xF0\x9F") + 2;
        // r refers to the answer registered in the server, so the framing chosen on the next lines
        // still applies to it. Row 0 leaves the default, which is Content-Length.
        FakeResponse &r = server.route("GET", "/split").body(whole).splitAt({3, inEmoji}, 60);
        if (framing == 1) r.chunked();
        if (framing == 2) r.connectionClose();

        const auto got = fetch(nam, server.url("/split"));
        QCOMPARE(got.error, QNetworkReply::NoError);
        QCOMPARE(got.body, whole);
        // One read per piece. Pieces that ran together on the way would give fewer reads while the
        // body still compared equal.
        QCOMPARE(got.reads.size(), 3);
        QCOMPARE(got.reads.value(0), whole.left(3));
        QCOMPARE(got.reads.value(1), whole.mid(3, inEmoji - 3));
        QCOMPARE(got.header("Transfer-Encoding") == "chunked", framing == 1);
        // Only row 0 announces a length. Row 1 marks the end with the last chunk, and row 2 by
        // closing the connection.
        QCOMPARE(got.header("Content-Length").isEmpty(), framing != 0);
    }

    void sseHelperBuildsDataPieces() {
        server.route("GET", "/events").sse(QStringList{"{\"a\":1}", "[DONE]"}, 20).chunked();
        const auto got = fetch(nam, server.url("/events"));
        QCOMPARE(got.body, QByteArray("data: {\"a\":1}\n\ndata: [DONE]\n\n"));
        QVERIFY(got.header("Content-Type").startsWith("text/event-stream"));
    }

    // A gated piece waits however long the test takes, and goes out when the gate opens.
    void gatedPieceWaitsForTheTest() {
        auto gate = std::make_shared<FakeGate>();
        server.route("GET", "/gated").piece("first,").piece("rest", gate);
        QNetworkReply *reply = nam.get(QNetworkRequest(server.url("/gated")));
        QByteArray got;
        connect(reply, &QNetworkReply::readyRead, reply, [&got, reply] { got += reply->readAll(); });
        QTRY_COMPARE(got, QByteArray("first,"));
        // Runs the event loop long enough for a piece sent too early to show up; an immediate
        // check could pass before it arrived.
        QTest::qWait(300);
        QCOMPARE(got, QByteArray("first,"));
        QVERIFY(!reply->isFinished());
        gate->open();
        QTRY_VERIFY(reply->isFinished());
        // Takes what was still buffered when the reply finished, in case no readyRead handler has
        // read it.
        got += reply->readAll();
        QCOMPARE(got, QByteArray("first,rest"));
        reply->deleteLater();
    }

    void closeAfterBodyBytesCutsTheAnswer() {
        server.route("GET", "/cut").body("0123456789").closeAfterBodyBytes(4);
        const auto got = fetch(nam, server.url("/cut"));
        // The headers promised 10 bytes and 4 came, so the client reports a broken connection. The
        // status is still 200 because the headers were complete before the cut.
        QCOMPARE(got.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(got.status, 200);
        QCOMPARE(got.body, QByteArray("0123"));
    }

    void neverAnswerKeepsTheClientWaiting() {
        server.route("GET", "/hang").neverAnswer();
        QElapsedTimer t;
        t.start();
        const auto got = fetch(nam, server.url("/hang"), "GET", {}, 300);
        QCOMPARE(got.error, QNetworkReply::OperationCanceledError);  // the client's own time-out
        QCOMPARE(got.status, 0);
        // Lower than the 300 ms limit, to leave room for a timer that fires slightly early.
        QVERIFY(t.elapsed() >= 250);
        // The request is logged even though it is never answered.
        QCOMPARE(server.requestsTo("/hang").size(), 1);
    }

    void connectionsAreClosedAfterTheirLifetime() {
        server.setConnectionLifetime(200);
        server.route("GET", "/hang").neverAnswer();
        // The client would wait 5 s, far beyond the server's 200 ms, so it is the server that ends
        // the connection.
        const auto got = fetch(nam, server.url("/hang"), "GET", {}, 5000);
        // The server is shared and cleanup() does not reset this value. It is set back before the
        // checks because a failing QCOMPARE leaves the function at once.
        server.setConnectionLifetime(120000);
        QCOMPARE(got.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(server.openConnections(), 0);
    }

    void handlersSequencesAndUnknownPaths() {
        // "*" accepts any method and the path is a prefix, so /fn/a lands here and the answer is
        // built from the recorded request.
        server.handle("*", "/fn/", [](const RecordedRequest &r) {
            return FakeResponse::json(200, QJsonObject{{"path", r.path}, {"got", r.json().value("x")}});
        });
        server.handle("POST", "/fn/deeper/", [](const RecordedRequest &) { return FakeResponse(202); });
        server.routeSequence("GET", "/seq", {FakeResponse(503), FakeResponse::text(200, "ok")});

        auto got = fetch(nam, server.url("/fn/a"), "POST", R"({"x":5})");
        QCOMPARE(QJsonDocument::fromJson(got.body).object(), (QJsonObject{{"path", "/fn/a"}, {"got", 5}}));
        QCOMPARE(fetch(nam, server.url("/fn/deeper/b"), "POST", "{}").status, 202);  // longest prefix wins
        // The longer prefix is registered for POST only, so this GET falls back to the "*" handler
        // and its 200.
        QCOMPARE(fetch(nam, server.url("/fn/deeper/b"), "GET").status, 200);         // method must match

        QCOMPARE(fetch(nam, server.url("/seq")).status, 503);
        QCOMPARE(fetch(nam, server.url("/seq")).body, QByteArray("ok"));
        QCOMPARE(fetch(nam, server.url("/seq")).body, QByteArray("ok"));  // the last answer repeats

        got = fetch(nam, server.url("/nowhere"));
        QCOMPARE(got.status, 404);
        QCOMPARE(server.requestsTo("/nowhere").size(), 1);
    }

    // Raw client: a chunked request body and two requests on one kept-alive connection.
    void rawChunkedRequestAndKeepAlive() {
        server.route("POST", "/up").body("first");
        server.route("GET", "/two").body("second");
        // Only the difference is compared later, so connections counted before this test do not
        // matter.
        const int connectionsBefore = server.connectionCount();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write(
            "POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
            "3\r\nabc\r\n");
        socket.flush();
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);  // still waiting for the rest of the body
        // Completes the first body with a chunk that carries an extension, which must not end up
        // in the data: "abc" + "defg" gives "abcdefg". The second request follows in the same
        // write, so the server must keep the bytes left over after the first.
        socket.write("4;ext=1\r\ndefg\r\n0\r\n\r\nGET /two HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray answer;
        // The expression runs again on each try, so each pass appends whatever has arrived since
        // the last one.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("second"), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(answer.indexOf("first") < answer.indexOf("second"));  // answered in order
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).body, QByteArray("abcdefg"));
        QCOMPARE(server.requests().at(1).connection, server.requests().at(0).connection);
        QCOMPARE(server.connectionCount(), connectionsBefore + 1);
    }

    void malformedRequestGets400() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("NONSENSE\r\n\r\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).startsWith("HTTP/1.1 400"), 5000);
        // After a request it cannot parse, the server also closes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    }

    void waitForRethrowReturnsAndRethrows() {
        QCOMPARE(waitForRethrow([]() -> QCoro::Task<int> {
                     co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                     co_return 42;
                 }()),
                 42);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, waitForRethrow([]() -> QCoro::Task<> {
                                     co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                                     throw std::logic_error("boom");
                                 }()));
        // Synchronous completion must not wait for the bound.
        QElapsedTimer t;
        t.start();
        // The task is complete before the wait begins. A wait that depended on a later wake-up
        // would last the full 30 s and fail the check below.
        waitForRethrow([]() -> QCoro::Task<> { co_return; }(), std::chrono::seconds(30));
        QVERIFY(t.elapsed() < 5000);
        // A task that never finishes ends at the bound instead of hanging the test.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitForRethrow(QCoro::sleepFor(std::chrono::seconds(30)),
                                                                    std::chrono::milliseconds(100)));
    }

private:
    FakeHttpServer server;
    QNetworkAccessManager nam;
};

QTEST_GUILESS_MAIN(tst_FakeHttpServer)
#include "tst_fake_http_server.moc"
