// Start of the window app: from just before the process is started (so loading the program and
// its libraries counts) to the first frame of the first screen after the splash, the part of it
// spent in main(), and the resident memory of the idle window.
// - BM_WindowStart: a logged-in user's later start, the working conversation holding 10 000
//   messages, while every service accepts and never answers: the first screen is that chat, drawn
//   at once (the stored login is checked behind it). Offscreen, and on X11 when DISPLAY is set
//   (the software renderer's memory there is what a machine without a GPU pays).
// - BM_WindowStartServicesSilent: a visitor's later start against the same silent services (the
//   login page first).
// No web view is created at start.
// links: xingyu_app
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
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
    QString firstScreen;
    double messagesDrawn = 0;  // rows of the chat list at the first frame (-1: none shown)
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
        if (line.startsWith("first-screen ")) times.firstScreen = QString::fromUtf8(line.mid(13).trimmed());
        if (line.startsWith("chat-rows-at-first-frame ")) times.messagesDrawn = line.mid(25).toDouble();
    }
    return true;
}

void fillDatabase(const QString &path, int messages) {
    LocalDb &db = testLocalDb();
    waitForRethrow(db.open(path));
    SessionPo session;
    session.title = QStringLiteral("临时会话");
    session.createAt = 1700000000000;
    const qint64 sessionId = waitForRethrow(db.sessionDao().insert(session));
    db.database().transaction();
    for (int i = 0; i < messages; ++i) {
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

// Every service of the deployment is one listening socket whose connections are never read.
struct SilentServices {
    QTcpServer socket;
    QString deployment;

    bool start(const QTemporaryDir &dir) {
        if (!socket.listen(QHostAddress::LocalHost)) return false;
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(socket.serverPort());
        deployment = dir.filePath(QStringLiteral("deployment.json"));
        QFile file(deployment);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QJsonDocument(QJsonObject{{"proxyUrl", url},
                                             {"backendEndpoint", url + "/v1"},
                                             {"fallbackStoreEndpoint", url},
                                             {"fallbackStoreAppId", "bench-app"},
                                             {"fallbackStoreAppKey", "bench-key"}})
                       .toJson());
        return true;
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(socket.serverPort()); }
};

// The preferences an earlier start left: the configuration document and, when `loggedIn`, the
// login of a user whose session lasts another day.
bool writePreferences(const QString &data, const QString &serviceUrl, bool loggedIn) {
    QJsonObject prefs{{"remoteConfigKey", QStringLiteral("{\"Porxy\": \"%1\"}").arg(serviceUrl)}};
    if (loggedIn) {
        const qint64 tomorrow = QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000;
        const QJsonObject login{{"userId", "bench-user"}, {"username", "bench"},           {"roleId", 10},
                                {"coinVip", 0},           {"expiresIn", tomorrow},         {"avatar", ""},
                                {"nickName", "bench"},    {"email", "bench@xingyu.local"}, {"phoneNo", ""},
                                {"enableGPT4", false}};
        prefs.insert(QStringLiteral("lumo_login_result"),
                     QString::fromUtf8(QJsonDocument(login).toJson(QJsonDocument::Compact)));
        prefs.insert(QStringLiteral("lumo_login_session"), QStringLiteral("bench-session"));
    }
    QFile file(QDir(data).filePath(QStringLiteral("preferences.json")));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QJsonDocument(prefs).toJson());
    return true;
}

// Runs the start `state.range(0)` times over: 0 offscreen, 1 on X11.
void runStarts(benchmark::State &state, bool loggedIn, int messages) {
    const bool x11 = state.range(0) == 1;
    if (x11 && qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no DISPLAY for the X11 case");
        return;
    }
    QTemporaryDir dir;
    SilentServices services;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    if (!services.start(dir) || !writePreferences(data, services.url(), loggedIn)) {
        state.SkipWithError("cannot set up the start");
        return;
    }
    if (messages > 0) fillDatabase(QDir(data).filePath(QStringLiteral("xingyu.db")), messages);
    // XINGYU_BENCH_APP: another build's program, for paired runs against it.
    const QString app = qEnvironmentVariableIsEmpty("XINGYU_BENCH_APP")
                            ? QStringLiteral(XINGYU_BINARY_DIR "/src/word/xingyu")
                            : qEnvironmentVariable("XINGYU_BENCH_APP");
    StartTimes times;
    for (auto _ : state) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!x11) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XINGYU_DEPLOYMENT"), services.deployment);
        if (!runReported(app, {QStringLiteral("--data-dir"), data, QStringLiteral("--startup-report")}, env, times)) {
            state.SkipWithError("xingyu did not finish");
            return;
        }
        const QString expected = loggedIn ? QStringLiteral("home") : QStringLiteral("login");
        if (!times.firstScreen.isEmpty() && times.firstScreen != expected) {
            state.SkipWithError(qPrintable(QStringLiteral("first screen: %1").arg(times.firstScreen)));
            return;
        }
        state.SetIterationTime(times.fromLaunchMs / 1000.0);
    }
    state.counters["first_frame_ms"] = times.fromLaunchMs;
    state.counters["in_main_ms"] = times.inMainMs;
    state.counters["idle_rss_mb"] = times.idleRssMb;
    state.counters["messages_drawn"] = times.messagesDrawn;
}

void BM_WindowStart(benchmark::State &state) {
    runStarts(state, true, kMessages);
}
BENCHMARK(BM_WindowStart)
    ->ArgName("x11")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_WindowStartServicesSilent(benchmark::State &state) {
    runStarts(state, false, 0);
}
BENCHMARK(BM_WindowStartServicesSilent)
    ->ArgName("x11")
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
