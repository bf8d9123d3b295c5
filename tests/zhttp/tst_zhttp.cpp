#include <QElapsedTimer>
#include <QTest>
#include <optional>

#include "support/coro_test.h"
#include "support/fake_http_server.h"
#include "zhttp/logs_interceptors.h"
#include "zhttp/zhttp.h"

using namespace std::chrono_literals;

namespace {

// A call that succeeds gives nullopt, so the QVERIFY(error) in the tests also catches a request
// that should have failed but did not. Exceptions of another type are not caught here.
std::optional<HttpError> errorOf(QCoro::Task<HttpResponse> task) {
    try {
        waitForRethrow(std::move(task), 20s);
    } catch (const HttpError &e) {
        return e;
    }
    return std::nullopt;
}

// Debug lines of the HTTP layer, captured while a test runs.
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;
void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArray(context.category) == "xingyu.zhttp")
        capturedLines.append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

class RecordingInterceptor : public HttpInterceptor {
public:
    void onRequest(HttpRequest &request) override {
        request.headers.append(qMakePair(QByteArray("X-Added"), QByteArray("by-interceptor")));
    }
    void onResponse(HttpResponse &response) override { responses.append(response.status); }
    void onError(const HttpError &error) override { errors.append(error.status()); }
    QList<int> responses;
    QList<int> errors;
};

}  // namespace

class tst_ZHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(captureHandler); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    // Runs before each test function and each data row, so a row that stops the server itself
    // still leaves a running one to the next row.
    void init() {
        QVERIFY(server.start());
        capturedLines.clear();
    }
    void cleanup() {
        server.stop();
        server.clearRoutes();
        server.clearRequests();
    }

    // Both clients live in the singleton and are shared by the tests. A test that changes their
    // limits has to put them back, or the values read here would depend on the order of the tests.
    void theTwoClients() {
        ZHttp &z = ZHttp::instance();
        QCOMPARE(&ZHttp::instance(), &z);
        QVERIFY(z.mainClient() && z.shortClient() && z.mainClient() != z.shortClient());
        const auto main = z.mainClient()->timeouts();
        QCOMPARE(main.connect, 20000ms);
        QCOMPARE(main.receive, 20000ms);
        QCOMPARE(main.send, 20000ms);
        QCOMPARE(z.mainClient()->interceptors().size(), 1);
        QVERIFY(dynamic_cast<LogsInterceptors *>(z.mainClient()->interceptors().first().get()));
        const auto quick = z.shortClient()->timeouts();
        QCOMPARE(quick.connect, 10000ms);
        QCOMPARE(quick.receive, 10000ms);
        QCOMPARE(quick.send, 10000ms);
        QVERIFY(z.shortClient()->interceptors().isEmpty());
    }

    void successGoesThroughTheInterceptors() {
        auto recorder = std::make_shared<RecordingInterceptor>();
        HttpClient client(HttpTimeouts{2s, 2s, 2s}, {recorder});
        // Pieces slower in total than the receive limit: it bounds inactivity, not the whole body.
        server.route("POST", "/v1/echo")
            .status(201)
            .jsonBody(QByteArray(R"({"reply":"收到😀"})"))
            .header("X-Id", "9")
            .splitEvery(5, 300);
        // The body is 22 bytes, so it travels as five pieces with 300 ms between them, about 1200
        // ms in all against a receive limit of 500 ms. The third piece ends after two of the three
        // bytes of 到, so the text is right only if characters split between pieces are put
        // together again.
        client.setTimeouts(HttpTimeouts{2s, 2s, 500ms});

        const HttpResponse r = waitForRethrow(
            client.post(server.url("/v1/echo?k=1"), R"({"q":"你好"})", {{"Content-Type", "application/json"}}));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text(), QStringLiteral(R"({"reply":"收到😀"})"));
        // The server sent X-Id, so this also checks that header names are looked up without regard
        // to case.
        QCOMPARE(r.header("x-id"), QByteArray("9"));
        QCOMPARE(recorder->responses, QList<int>{201});
        QVERIFY(recorder->errors.isEmpty());

        const RecordedRequest seen = server.lastRequest();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.queryItem("k"), QStringLiteral("1"));
        QCOMPARE(seen.body, QByteArray(R"({"q":"你好"})"));
        QCOMPARE(seen.header("X-Added"), QByteArray("by-interceptor"));
    }

    void mainClientLogsAndRethrowsA500() {
        const QByteArray body = R"({"message":"服务器内部错误"})";
        server.route("POST", "/fail") = FakeResponse::json(500, body);
        const auto error = errorOf(ZHttp::instance().mainClient()->post(server.url("/fail?token=secret"), "{}"));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::Status);
        QCOMPARE(error->status(), 500);
        QCOMPARE(error->body(), body);
        QVERIFY(!error->message().contains("secret"));  // query strings stay out of the log
        // The whole list is compared, so one log line more or less fails the test. The error
        // reached errorOf as well: logging it does not use it up.
        QCOMPARE(capturedLines,
                 (QStringList{QStringLiteral("==========请求异常: ") + error->message() + QStringLiteral("=========="),
                              QStringLiteral("==========请求异常信息: ") + QString::fromUtf8(body) +
                                  QStringLiteral("==========")}));
    }

    void shortClientGivesUpOnASilentPeer() {
        HttpClient *quick = ZHttp::instance().shortClient();
        const HttpTimeouts saved = quick->timeouts();
        quick->setTimeouts(HttpTimeouts{300ms, 300ms, 300ms});
        server.route("GET", "/search").neverAnswer();
        QElapsedTimer t;
        t.start();
        const auto error = errorOf(quick->get(server.url("/search?q=x")));
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and would leave the shared client with its 300 ms limits.
        quick->setTimeouts(saved);
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::Timeout);
        QVERIFY(!error->hasResponse());
        // The bound lies between the 300 ms set here and the client's usual 10 s, so it shows that
        // the changed limits were applied.
        QVERIFY2(t.elapsed() < 5000, "gave up late");
        // One request only: a time-out is not tried again.
        QCOMPARE(server.requestsTo("/search").size(), 1);
        QVERIFY(capturedLines.isEmpty());  // the short client has no log interceptor
    }

    // The error keeps the status and the part of the body that had arrived, so a time-out can
    // carry status 200. Status 0 means that no response came at all.
    void failuresCarryWhatArrived_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("body stalls") << "/stall" << int(HttpError::Kind::Timeout) << 200 << QByteArray("part");
        QTest::newRow("closed mid-body") << "/cut" << int(HttpError::Kind::Connection) << 200 << QByteArray("0123");
        QTest::newRow("not found") << "/missing" << int(HttpError::Kind::Status) << 404 << QByteArray(R"({"e":1})");
        QTest::newRow("refused") << "" << int(HttpError::Kind::Connection) << 0 << QByteArray();
    }
    void failuresCarryWhatArrived() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The first piece comes at once and the second 5 s later, well past the client's 400 ms
        // receive limit, so the call ends with only "part" in hand.
        server.route("GET", "/stall").body("part").piece("rest", 5000);
        server.route("GET", "/cut").body("0123456789").closeAfterBodyBytes(4);
        server.route("GET", "/missing") = FakeResponse::json(404, QByteArray(R"({"e":1})"));
        QUrl url = server.url(path);
        // An empty path marks the refused row. Its URL is taken while the server still runs, so
        // that it names a port that was really in use.
        if (path.isEmpty()) {
            url = server.url("/gone");
            server.stop();  // nothing listens on the port any more
        }
        HttpClient client(HttpTimeouts{2s, 400ms, 2s});
        const auto error = errorOf(client.get(url));
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->status(), status);
        QCOMPARE(error->body(), body);
    }

    void deletingTheClientCancelsItsCall() {
        server.route("GET", "/slow").neverAnswer();
        auto *client = new HttpClient(HttpTimeouts{10s, 10s, 10s});
        auto task = client->get(server.url("/slow"));
        // Waits until the server has seen the request, so that the delete below hits a call in
        // flight and not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/slow").size(), 1, 5000);
        delete client;
        // The task outlives its client and is awaited only now: it must end with Cancelled instead
        // of waiting for an answer that never comes.
        const auto error = errorOf(std::move(task));
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::Cancelled);
    }

private:
    FakeHttpServer server;
};

QTEST_GUILESS_MAIN(tst_ZHttp)
#include "tst_zhttp.moc"
