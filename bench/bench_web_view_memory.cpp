// Memory of the in-app web views on the phone layout (390 × 844, offscreen): the proportional set
// size of the app and its browser-engine processes for the idle chat, with one generated page
// shown inline, and while a conversation of 50 generated pages scrolls from top to bottom; also
// the most web views alive at any point of the scroll. The rows are the app's chat items over the
// real message model, in a list with the chat page's in-view rule (only rows in view hold a
// browser view; the 800 px cache buffer keeps the rest made but empty).
// links: xingyu_ai_chat_views xingyu_ai_chat_viewsplugin xingyu_authentication_views xingyu_authentication_viewsplugin xingyu_components_views xingyu_components_viewsplugin Qt6::WebEngineQuick
#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/auto_code/auto_code_pages.h"
#include "ai_chat/views/message_list_model.h"
#include "ai_chat/views/spell_actions_adaptor.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/session_po.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/app_image_provider.h"
#include "components/views/platform_flags.h"
#include "support/coro_test.h"
#include "support/process_services.h"
#include "support/web_engine_test.h"
#include "utils/tuple2.h"

// The macro makes the linker keep each statically linked QML plugin and registers it at start-up;
// without it the import of Xingyu.AiChat in kWindow would not resolve.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

namespace {

constexpr int kCards = 50;

const char *kWindow = R"(
import QtQuick
import Xingyu.AiChat
Window {
    id: root
    width: 390; height: 844; visible: true
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: ChatMessages
        spacing: 15
        cacheBuffer: 800
        delegate: ChatItem {
            width: list.width
            cardActive: y + height > list.contentY && y < list.contentY + list.height
        }
    }
}
)";

// The working session in a database file; a visitor's chat on a phone.
struct PhoneChat {
    QTemporaryDir dir;
    AiChatBloc bloc;
    AuthBloc auth;
    UserBloc user;
    UserBlocAdaptor userAdaptor;
    MessageListModel model;
    SpellActionsAdaptor spells;

    static AppServices opened(const QString &path) {
        waitForRethrow(testLocalDb().open(path));
        waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{0, QStringLiteral("临时会话"), QString(), 1}));
        return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                           appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
    }
    PhoneChat()
        : bloc(opened(dir.filePath(QStringLiteral("xingyu.db"))), nullptr),
          auth(opened({}), nullptr),
          user(opened({}), nullptr),
          userAdaptor(opened({}), &user, &auth),
          model(opened({}), &bloc),
          spells(&bloc, &user, nullptr, nullptr, nullptr, nullptr) {
        PlatformFlags::instance()->setOs(QStringLiteral("android"));
        MessageListModel::install(&model);
        UserBlocAdaptor::install(&userAdaptor);
        SpellActionsAdaptor::install(&spells);
    }
    ~PhoneChat() {
        MessageListModel::install(nullptr);
        UserBlocAdaptor::install(nullptr);
        SpellActionsAdaptor::install(nullptr);
        waitInCleanup(testLocalDb().closeDb());
    }
    // `pages` questions, each answered by a generated page kept in `folder`.
    void converse(int pages, const QString &folder) {
        QList<Message> messages;
        for (int i = 0; i < pages; ++i) {
            messages << Message::ask(QStringLiteral("做一个计算器 %1").arg(i));
            Message::AnswerValues values;
            values.content = QStringLiteral("```html\n<!-- 计算器 -->\n```");
            values.subType = Message::kSubTypeAutoCodePage;
            values.extraJson = QString::fromUtf8(
                QJsonDocument(Tuple2{folder, QStringLiteral("index.html")}.toJson()).toJson(QJsonDocument::Compact));
            messages << Message::answer(MsgStatus::success, values);
        }
        waitForRethrow(bloc.useSession(messages));
    }
};

const char *kPage = R"(<!DOCTYPE html><html><head><meta charset="UTF-8"><title>计算器</title>
<style>body { font-family: sans-serif } button { width: 60px; height: 48px; font-size: 20px }</style></head>
<body><div id="display">0</div><div id="keys"></div><script>
let expr = '';
for (const k of '789/456*123-0.=+C') { const b = document.createElement('button'); b.textContent = k;
  b.onclick = () => { if (k === 'C') expr = ''; else if (k === '=') expr = String(Function('return (' + expr + ')')()); else expr += k;
    document.getElementById('display').textContent = expr || '0'; };
  document.getElementById('keys').appendChild(b); }
</script></body></html>)";

// Pss splits each shared page among the processes that map it, so the values of several processes
// can be added without counting shared libraries twice. A process that has ended or cannot be read
// counts as 0.
qint64 pssKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The colon in the prefix keeps out the longer names that start with Pss. "Pss:   1234 kB"
    // becomes "1234 kB" after mid and trimmed, and 1234 after the split.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

// This process and every process below it (the engine's zygote, GPU and renderer processes).
double treePssMb() {
    const qint64 self = QCoreApplication::applicationPid();
    QHash<qint64, qint64> parent;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open, so it is skipped instead of failing
        // the measurement.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or brackets, so the
        // split starts after the last ')'. In "30 (Web Content) S 20 ..." the rest is "S 20 ...",
        // which puts the parent pid in field 1.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) parent.insert(pid, fields.at(1).toLongLong());
    }
    qint64 total = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        qint64 p = it.key();
        // Climbs from parent to parent until it meets this process, pid 1 or an unknown pid (0).
        // With self = 10, a renderer 30 under a zygote 20 goes 30, 20, 10 and is counted; self
        // matches after no step. The table is not read at a single instant, so the depth limit
        // ends the climb even if reused pids form a loop.
        for (int depth = 0; depth < 16 && p > 1 && p != self; ++depth) p = parent.value(p, 0);
        if (p == self) total += pssKb(it.key());
    }
    return total / 1024.0;
}

// Runs the event loop until ready() or the bound (the window draws and the engine answers meanwhile).
bool settle(const std::function<bool()> &ready, int boundMs) {
    QDeadlineTimer deadline(boundMs);
    while (!deadline.hasExpired()) {
        // Events run for about 20 ms before ready is asked, so a change just made to the window
        // can take effect before the old views are judged. A ready that is false throughout turns
        // the call into a plain wait of boundMs.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        if (ready()) return true;
    }
    return ready();
}

// Walks the visual tree: list delegates are not QObject children of the list.
void collectViews(QQuickItem *item, QList<QQuickItem *> &out) {
    // The class is matched by name through the meta-object, which needs no engine header and also
    // accepts derived classes.
    if (item->inherits("QQuickWebEngineView")) out << item;
    for (QQuickItem *child : item->childItems()) collectViews(child, out);
}

QList<QQuickItem *> webViews(QQuickWindow *window) {
    QList<QQuickItem *> out;
    collectViews(window->contentItem(), out);
    return out;
}

bool allLoaded(QQuickWindow *window) {
    const auto views = webViews(window);
    for (QQuickItem *v : views)
        if (v->property("loadProgress").toInt() < 100) return false;
    // No view at all counts as not loaded; otherwise the wait would end before the first card has
    // created its view.
    return !views.isEmpty();
}

void BM_WebViewMemory(benchmark::State &state) {
    QTemporaryDir dir;
    // The card shows the folder's empty-entry page, as for a generated page on a phone.
    const QString page = QDir(dir.path()).filePath(QString::fromLatin1(AutoCodePages::kEnterLocalEmpty));
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the page");
    file.write(kPage);
    file.close();

    double idle = 0, one = 0, scrolled = 0;
    int mostAlive = 0;
    for (auto _ : state) {
        PhoneChat chat;
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        engine.loadData(kWindow);
        if (engine.rootObjects().isEmpty()) return state.SkipWithError("the window did not load");
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        settle([] { return false; }, 1500);
        idle = treePssMb();

        chat.converse(1, dir.path());
        if (!settle([window] { return allLoaded(window); }, 30000)) {
            const auto views = webViews(window);
            fprintf(stderr, "views: %d progress %d\n", int(views.size()),
                    views.isEmpty() ? -1 : views.first()->property("loadProgress").toInt());
            return state.SkipWithError("no view loaded");
        }
        settle([] { return false; }, 1500);
        one = treePssMb();

        chat.converse(kCards, dir.path());
        auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
        if (!list) return state.SkipWithError("no list");
        settle([window] { return allLoaded(window); }, 30000);
        mostAlive = int(webViews(window).size());
        const double end = list->property("contentHeight").toDouble() - list->height();
        for (double y = 0; y <= end; y += 211) {
            list->setProperty("contentY", y);
            settle([window] { return allLoaded(window); }, 10000);
            mostAlive = std::max(mostAlive, int(webViews(window).size()));
        }
        settle([] { return false; }, 1500);
        scrolled = treePssMb();
    }
    state.counters["idle_window_pss_mb"] = idle;
    state.counters["one_view_pss_mb"] = one;
    state.counters["one_view_extra_mb"] = one - idle;
    state.counters["after_scroll_50_pss_mb"] = scrolled;
    state.counters["most_views_alive"] = mostAlive;
}
BENCHMARK(BM_WebViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    webEngineTestSetUp();
    // Qt WebEngine requires this call before the application object is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
