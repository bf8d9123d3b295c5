// The history screens to their first frame, offscreen: the history list with 1 000 saved sessions
// and one saved conversation of 10 000 messages, each from creating the page to the first frame
// drawn with it (the database read of the session included). The window wiring is the app's own
// (GuiApp), over a database filled before the run.
// links: xingyu_word_views xingyu_word_viewsplugin xingyu_ai_chat_viewsplugin xingyu_authentication_viewsplugin xingyu_components_viewsplugin xingyu_upgrade_viewsplugin
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/platform/connectivity.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/message_dao.h"
#include "app/storage/db/message_po.h"
#include "app/storage/db/session_po.h"
#include "components/views/app_image_provider.h"
#include "support/coro_test.h"
#include "support/unreachable_deployment.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"

// Times how long two QML pages take to appear, over one Fixture that main builds once and both
// benchmarks reach through gFixture. The Fixture fills a database in a temporary directory, starts
// the chat logic on it, then keeps one engine and one visible window for the whole run. Each
// iteration calls firstFrame, which makes a page in that window, runs an event loop until a frame
// counts, and destroys the page on return. The time it returns is what the library reports, in
// place of its own clock.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

namespace {

constexpr int kSessions = 1000;
constexpr int kMessages = 10000;

// Members are destroyed in reverse order: the window and the engine go before gui, and the
// directory with the database files goes last.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Id of the first session inserted, which owns all kMessages messages; fill() sets it.
    qint64 bigSession = 0;

    Fixture() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        installAppFonts();
        const QString deployment = unreachableDeployment(dir);
        gui = std::make_unique<GuiApp>(WiringOptions{dir.filePath(QStringLiteral("data")), deployment, "linux"},
                                       std::make_shared<FakeConnectivity>());
        fill();
        // Comes after fill(), so the chat logic starts on a database that is already open and
        // holds its sessions.
        waitForRethrow(gui->wrapper().aiChatBloc().init());
        engine = std::make_unique<QQmlApplicationEngine>();
        // The engine takes ownership of the provider, so nothing here deletes it.
        engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        engine->addImportPath(QStringLiteral("qrc:/"));
        window = std::make_unique<QQuickWindow>();
        window->resize(900, 660);
        window->show();
    }

    void fill() {
        LocalDb &db = gui->wrapper().services().db;
        waitForRethrow(db.open(dir.filePath(QStringLiteral("history.db"))));
        QSqlDatabase sql = db.database();
        // One transaction around the bulk rows spares a commit for each of them.
        sql.transaction();
        for (int i = 0; i < kSessions; ++i) {
            SessionPo s;
            s.title = QStringLiteral("会话 %1：关于排序算法和数据结构的讨论").arg(i);
            s.description = QStringLiteral("用 python 写一个快速排序，并解释它的时间复杂度。");
            s.createAt = 1700000000000 + i;
            const qint64 id = waitForRethrow(db.sessionDao().insert(s));
            if (i == 0) bigSession = id;
        }
        {
            // The inner block ends the inserter before the commit below.
            MessageDao::Inserter inserter(sql);
            for (int i = 0; i < kMessages; ++i) {
                MessagePo m;
                m.sessionId = bigSession;
                // Even rows are questions (type 0) and odd rows answers (type 1), 5 000 of each.
                m.type = i % 2;
                m.content =
                    i % 2 ? QStringLiteral("这是第 %1 条回答，其中有一段较长的说明文字，用来占满气泡的几行。").arg(i)
                          : QStringLiteral("第 %1 个问题？").arg(i);
                m.createAt = 1700000000000 + i;
                m.generateId = QStringLiteral("g%1").arg(i);
                inserter.insert(m);
            }
        }
        sql.commit();
        // The working session is the newest one.
        SessionPo working;
        working.title = QStringLiteral("临时会话");
        // The saved sessions end at 1700000000000 + 999, so this value puts the row after all of
        // them.
        working.createAt = 1800000000000;
        waitForRethrow(db.sessionDao().insert(working));
    }

    // Creates the page in the window and waits for the first frame after it (and, for a page
    // that loads its messages, after they arrived); returns the milliseconds.
    double firstFrame(const QString &file, const QVariantMap &properties, const char *readyProperty) {
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/") + file));
        QElapsedTimer timer;
        // Started once the component is constructed, so loading the QML file stays outside the
        // measured time, while creating the page, its reads and its drawing are inside.
        timer.start();
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            return -1;
        }
        item->setParentItem(window->contentItem());
        // A parent item does not size its children, so the page gets the window's size here.
        item->setSize(window->size());
        QEventLoop loop;
        bool drawn = false;
        const auto conn = QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, [&] {
            // With a readyProperty, frames swapped while the page's chat object still reports
            // false are passed over; with nullptr the first frame counts.
            const QObject *chat = readyProperty ? item->property("chat").value<QObject *>() : nullptr;
            if (chat && !chat->property(readyProperty).toBool()) return;
            drawn = true;
            loop.quit();
        });
        window->update();
        // Ends the wait after 10 seconds, with drawn still false and -1 returned. The loop is the
        // timer's context, so a pending timeout dies with it when the frame comes sooner.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!drawn) loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(conn);
        return drawn ? ms : -1;
    }
};

// Set by main only while the benchmarks run; fixture() dereferences it unchecked.
Fixture *gFixture = nullptr;
Fixture &fixture() {
    return *gFixture;
}

void BM_HistoryListFirstFrame(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        const double ms = f.firstFrame(QStringLiteral("ChatHistory.qml"), {}, nullptr);
        if (ms < 0) state.SkipWithError("no frame");
        // The library expects seconds: 42 ms is passed as 0.042.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["sessions"] = kSessions;
}
BENCHMARK(BM_HistoryListFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SavedConversationFirstFrame(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        const double ms = f.firstFrame(
            QStringLiteral("HistoryChat.qml"),
            {{QStringLiteral("sessionId"), f.bigSession}, {QStringLiteral("title"), QStringLiteral("会话 0")}},
            "loaded");
        if (ms < 0) state.SkipWithError("no frame");
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_SavedConversationFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// A failure in the fixture ends the benchmark; std::terminate names the exception.
int main(int argc, char **argv) {  // NOLINT(bugprone-exception-escape)
    // Must precede QGuiApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // Lives in an inner block, so its window and engine are gone before the application
        // object.
        Fixture f;
        gFixture = &f;
        benchmark::RunSpecifiedBenchmarks();
        gFixture = nullptr;
        // Closes the database while its directory still exists; the Fixture's end removes the
        // files.
        waitForRethrow(f.gui->wrapper().services().db.closeDb());
    }
    benchmark::Shutdown();
    return 0;
}
