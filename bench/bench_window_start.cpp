// Start of the window app: process start to the first frame of the first screen after the splash,
// and the resident memory of the idle window, with 10 000 messages in the working conversation.
// Runs the real `xingyu --startup-report` offscreen (no web view is created at start). Also: a
// later start while the services accept and never answer.
// links: xingyu_app
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include "app/storage/db/local_db.h"
#include "app/storage/db/message_po.h"
#include "app/storage/db/session_po.h"
#include "support/coro_test.h"
#include "support/process_services.h"

namespace {

constexpr int kMessages = 10000;

void fillDatabase(const QString &path) {
    LocalDb &db = testLocalDb();
    waitForRethrow(db.open(path));
    SessionPo session;
    session.title = QStringLiteral("临时会话");
    session.createAt = 1700000000000;
    const qint64 sessionId = waitForRethrow(db.sessionDao().insert(session));
    db.database().transaction();
    for (int i = 0; i < kMessages; ++i) {
        MessagePo po;
        po.sessionId = sessionId;
        po.type = i % 2;
        po.content = i % 2 ? QStringLiteral("这是第 %1 条回答，包含一些 Markdown：**粗体** 与 `code`。").arg(i)
                           : QStringLiteral("第 %1 个问题？").arg(i);
        po.createAt = session.createAt + i + 1;
        po.generateId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        waitForRethrow(db.messageDao().insert(po));
    }
    db.database().commit();
    waitForRethrow(db.closeDb());
}

void BM_WindowStart(benchmark::State &state) {
    QTemporaryDir dir;
    fillDatabase(QDir(dir.path()).filePath(QStringLiteral("xingyu.db")));
    const QString app = QStringLiteral(XINGYU_BINARY_DIR "/src/word/xingyu");
    double frameMs = 0, rssMb = 0;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No service answers: the start must not wait on the network before its first screen.
        env.insert(QStringLiteral("XINGYU_DEPLOYMENT"), QString());
        process.setProcessEnvironment(env);
        process.start(app, {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--startup-report")});
        if (!process.waitForFinished(60000)) {
            state.SkipWithError("xingyu did not finish");
            return;
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("first-frame-ms ")) frameMs = line.mid(15).toDouble();
            if (line.startsWith("idle-rss-kb ")) rssMb = line.mid(12).toDouble() / 1024.0;
        }
        state.SetIterationTime(frameMs / 1000.0);
    }
    state.counters["first_frame_ms"] = frameMs;
    state.counters["idle_rss_mb"] = rssMb;
}
BENCHMARK(BM_WindowStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A later start (a configuration document cached by an earlier one) while every service accepts the
// connection and never answers: a listening socket whose connections are never read. The first
// screen (the login page: no stored login) must not wait for the document.
void BM_WindowStartServicesSilent(benchmark::State &state) {
    QTemporaryDir dir;
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("cannot listen");
        return;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    const QString deployment = dir.filePath(QStringLiteral("deployment.json"));
    QFile file(deployment);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{"proxyUrl", url},
                                         {"backendEndpoint", url + "/v1"},
                                         {"fallbackStoreEndpoint", url},
                                         {"fallbackStoreAppId", "bench-app"},
                                         {"fallbackStoreAppKey", "bench-key"}})
                   .toJson());
    file.close();
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    QFile prefs(QDir(data).filePath(QStringLiteral("preferences.json")));
    prefs.open(QIODevice::WriteOnly);
    prefs.write(
        QJsonDocument(QJsonObject{{"remoteConfigKey", QStringLiteral("{\"Porxy\": \"%1\"}").arg(url)}}).toJson());
    prefs.close();
    const QString app = QStringLiteral(XINGYU_BINARY_DIR "/src/word/xingyu");
    double frameMs = 0;
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XINGYU_DEPLOYMENT"), deployment);
        process.setProcessEnvironment(env);
        process.start(app, {QStringLiteral("--data-dir"), data, QStringLiteral("--startup-report")});
        if (!process.waitForFinished(90000)) {
            state.SkipWithError("xingyu did not finish");
            return;
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
            if (line.startsWith("first-frame-ms ")) frameMs = line.mid(15).toDouble();
        state.SetIterationTime(frameMs / 1000.0);
    }
    state.counters["first_frame_ms"] = frameMs;
}
BENCHMARK(BM_WindowStartServicesSilent)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
