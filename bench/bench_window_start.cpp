// Start of the window app: from just before the process is started (so loading the program and
// its libraries counts) to the first frame of the first screen after the splash, the part of it
// spent in main(), and the resident memory of the idle window, with 10 000 messages in the working
// conversation.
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
#include <ctime>

#include "app/storage/db/local_db.h"
#include "app/storage/db/message_po.h"
#include "app/storage/db/session_po.h"
#include "support/coro_test.h"
#include "support/process_services.h"

namespace {

constexpr int kMessages = 10000;

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct StartTimes {
    double fromLaunchMs = 0;  // from just before the process was started
    double inMainMs = 0;
    double idleRssMb = 0;
};

// Runs the app until it quits; false when it never did.
bool runReported(const QString &app, const QStringList &args, const QProcessEnvironment &env, StartTimes &times) {
    QProcess process;
    process.setProcessEnvironment(env);
    const qint64 launched = monotonicNs();
    process.start(app, args);
    if (!process.waitForFinished(90000)) return false;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first-frame-ms ")) times.inMainMs = line.mid(15).toDouble();
        if (line.startsWith("first-frame-monotonic-ns "))
            times.fromLaunchMs = double(line.mid(25).toLongLong() - launched) / 1e6;
        if (line.startsWith("idle-rss-kb ")) times.idleRssMb = line.mid(12).toDouble() / 1024.0;
    }
    return true;
}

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
    StartTimes times;
    for (auto _ : state) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No service answers: the start must not wait on the network before its first screen.
        env.insert(QStringLiteral("XINGYU_DEPLOYMENT"), QString());
        if (!runReported(app, {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--startup-report")}, env,
                         times)) {
            state.SkipWithError("xingyu did not finish");
            return;
        }
        state.SetIterationTime(times.fromLaunchMs / 1000.0);
    }
    state.counters["first_frame_ms"] = times.fromLaunchMs;
    state.counters["in_main_ms"] = times.inMainMs;
    state.counters["idle_rss_mb"] = times.idleRssMb;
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
    StartTimes times;
    for (auto _ : state) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XINGYU_DEPLOYMENT"), deployment);
        if (!runReported(app, {QStringLiteral("--data-dir"), data, QStringLiteral("--startup-report")}, env, times)) {
            state.SkipWithError("xingyu did not finish");
            return;
        }
        state.SetIterationTime(times.fromLaunchMs / 1000.0);
    }
    state.counters["first_frame_ms"] = times.fromLaunchMs;
    state.counters["in_main_ms"] = times.inMainMs;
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
