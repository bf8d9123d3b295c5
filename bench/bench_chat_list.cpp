// links: xingyu_ai_chat_views xingyu_ai_chat_viewsplugin xingyu_authentication_views xingyu_authentication_viewsplugin xingyu_components_views xingyu_components_viewsplugin
// The chat list's work on the GUI thread while an answer streams into a conversation of 0 or 5 000
// messages: the real MessageListModel over AiChatBloc (a database file) in a ListView whose
// delegate is the app's ChatItem (offscreen, software renderer), the conversation mixed as a
// user's is (questions; answers in paragraphs with code blocks; the app's notices), the list kept
// at its end as the stream grows, as the chat page does while the user is there. Each piece is one
// read of the event stream followed by one frame, as at 30 pieces a second. piece_us: the read
// through the client, the controller and the model (one row's dataChanged); frame_us: the frame
// after it (following the end, polish, layout of the changed row, render); both as the answer grows
// past 1 KB and past 100 KB, as one paragraph and as paragraphs. BM_StreamMemory1MB: the resident
// memory a 1 MB answer leaves once streamed into the 5 000-message list, a frame after every read,
// against the answer's size, and the text items left in the list with the characters they hold
// (XINGYU_BENCH_PLATFORM=xcb draws on X11 instead of offscreen).
// BM_ScrollDelegates: the 5 000-message list scrolled end to end; delegates made in all against
// the rows a screen shows.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <functional>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/views/message_list_model.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/session_po.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/app_image_provider.h"
#include "support/coro_test.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

namespace {

// The process's default services, as the app's controllers get them.
AppServices benchServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

// The chat page's list as far as a streaming answer concerns it: its delegate and spacing.
const QByteArray kList = R"(
import QtQuick
import Xingyu.AiChat
ListView {
    id: list
    property int made: 0
    property int alive: 0
    property int mostAlive: 0
    width: 900; height: 600
    spacing: 15
    cacheBuffer: 800
    delegate: ChatItem {
        width: list.width
        cardActive: y + height > list.contentY && y < list.contentY + list.height
        Component.onCompleted: { list.made++; list.alive++; list.mostAlive = Math.max(list.mostAlive, list.alive) }
        Component.onDestruction: list.alive--
    }
}
)";

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// A conversation of about n messages as a user's looks: a question, an answer of paragraphs with
// a code block in every third, now and then the app's notice; it ends on the question being answered.
QList<Message> conversation(int n) {
    QList<Message> out;
    for (int i = 0; out.size() < n; ++i) {
        out << Message::ask(QStringLiteral("第 %1 个问题，长度和平常的问题差不多？").arg(i));
        QString text =
            QStringLiteral("第 %1 个回答的第一段，说明要点，有时会折成两行显示。\n\n第二段补充细节。").arg(i);
        if (i % 3 == 0) text += QStringLiteral("\n\n```cpp\nint main() {\n    return %1;\n}\n```\n\n最后一段。").arg(i);
        Message::AnswerValues values;
        values.content = text;
        out << Message::answer(MsgStatus::success, values);
        if (i % 10 == 9) out << Message::system(QStringLiteral("提示：对话较长时可以新建会话。"), MsgStatus::success);
    }
    out << Message::ask(QStringLiteral("写一篇长文"));
    return out;
}

// The working session in a database file of its own.
struct OpenStore {
    QTemporaryDir dir;
    OpenStore() {
        waitForRethrow(testLocalDb().open(dir.filePath(QStringLiteral("xingyu.db"))));
        waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{0, QStringLiteral("临时会话"), QString(), 1}));
    }
    ~OpenStore() { waitInCleanup(testLocalDb().closeDb()); }
};

struct ChatList {
    RecordingToastSink toasts;  // no stream is stopped here, so none is shown
    OpenStore store;
    AiChatBloc bloc{benchServices(), nullptr};
    // The rows' avatars read the user: a visitor here.
    AuthBloc auth{benchServices(), nullptr};
    UserBloc user{benchServices(), nullptr};
    UserBlocAdaptor userAdaptor{benchServices(), &user, &auth};
    std::unique_ptr<MessageListModel> model;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> list;

    explicit ChatList(int messages) {
        waitForRethrow(bloc.useSession(conversation(messages)));
        model = std::make_unique<MessageListModel>(benchServices(), &bloc);
        MessageListModel::install(model.get());
        UserBlocAdaptor::install(&userAdaptor);
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        QQmlComponent component(&engine);
        component.setData(kList, QUrl());
        list.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"model", QVariant::fromValue(model.get())}})));
        if (!list) qFatal("%s", qPrintable(component.errorString()));
        window.resize(900, 600);
        list->setParentItem(window.contentItem());
        window.show();
        QMetaObject::invokeMethod(list.get(), "positionViewAtEnd");
        window.grabWindow();
        // What the frame let go of (items a Loader or the list dropped) goes as the app's event
        // loop would delete it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ~ChatList() {
        list.reset();
        MessageListModel::install(nullptr);
        UserBlocAdaptor::install(nullptr);
    }
    int property(const char *name) const { return list->property(name).toInt(); }
    // One frame as the page draws it while the user is at the end: the list follows the stream.
    void frame() {
        QMetaObject::invokeMethod(list.get(), "positionViewAtEnd");
        window.grabWindow();
        // What the frame let go of (items a Loader or the list dropped) goes as the app's event
        // loop would delete it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Pieces of 16 characters streamed into the last row; the times of 60 pieces after the answer
// passes each mark.
void BM_StreamIntoList(benchmark::State &state) {
    const int messages = int(state.range(0));
    for (auto _ : state) {
        ChatList chat(messages);
        ChatStreamRequest request(Toast(chat.toasts), ChatContext{ChatEntry::user(QStringLiteral("写一篇长文"))}, 1.0,
                                  20, 1 << 30, {},
                                  [&chat](const ChatProgress &p) { chat.bloc.onChatProcessing(p, 1); });
        // With paragraphs, every eighth piece ends one (about 200 characters a paragraph).
        const bool paragraphs = state.range(1) != 0;
        const QString words = QStringLiteral("流式回答的一段文字，含 ASCII words 和标点。");
        int made = 0;
        const auto next = [&] { return ++made % 8 == 0 && paragraphs ? words + u'\n' : words; };
        qsizetype grown = 0;
        double worstFrame = 0;
        for (const qsizetype mark : {qsizetype(1) << 10, qsizetype(100) << 10}) {
            while (grown < mark) {  // grown untimed, in large reads
                QByteArray read;
                for (int k = 0; k < 64; ++k) {
                    const QString text = next();
                    read += FakeOpenAi::event(FakeOpenAi::step(text));
                    grown += text.toUtf8().size();
                }
                request.onDataReceive(QString::fromUtf8(read));
            }
            chat.frame();
            QList<double> pieces;
            QList<double> frames;
            for (int i = 0; i < 60; ++i) {
                const QString text = next();
                const QString read = QString::fromUtf8(FakeOpenAi::event(FakeOpenAi::step(text)));
                double t = threadCpuUs();
                request.onDataReceive(read);
                pieces.append(threadCpuUs() - t);
                QElapsedTimer wall;
                wall.start();
                chat.frame();  // follow the end, polish, layout and one software-rendered frame
                const double frame = double(wall.nsecsElapsed()) / 1e3;
                frames.append(frame);
                worstFrame = std::max(worstFrame, frame);
                grown += text.toUtf8().size();
            }
            const std::string at = mark < (100 << 10) ? "1K" : "100K";
            state.counters["piece_us_" + at] = median(pieces);
            state.counters["frame_us_" + at] = median(frames);
        }
        state.counters["worst_frame_ms"] = worstFrame / 1000;
        state.counters["delegates_alive"] = chat.property("alive");
    }
}
BENCHMARK(BM_StreamIntoList)->ArgsProduct({{0, 5000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double heapInUseMb() {
    return double(mallinfo2().uordblks) / (1 << 20);
}

void BM_StreamMemory1MB(benchmark::State &state) {
    const bool paragraphs = state.range(0) != 0;
    for (auto _ : state) {
        ChatList chat(5000);
        ChatStreamRequest request(Toast(chat.toasts), ChatContext{ChatEntry::user(QStringLiteral("写一篇长文"))}, 1.0,
                                  20, 1 << 30, {},
                                  [&chat](const ChatProgress &p) { chat.bloc.onChatProcessing(p, 1); });
        for (int i = 0; i < 10; ++i) chat.frame();
        const double before = residentMb();
        const double heapBefore = heapInUseMb();
        const QString words = QStringLiteral("流式回答的一段文字，含 ASCII words 和标点。");
        qsizetype grown = 0;
        int made = 0;
        while (grown < (qsizetype(1) << 20)) {
            QByteArray read;
            for (int k = 0; k < 16; ++k) {
                const QString text = ++made % 8 == 0 && paragraphs ? words + u'\n' : words;
                read += FakeOpenAi::event(FakeOpenAi::step(text));
                grown += text.toUtf8().size();
            }
            request.onDataReceive(QString::fromUtf8(read));
            chat.frame();
        }
        for (int i = 0; i < 10; ++i) chat.frame();
        const double after = residentMb();
        const double heapAfter = heapInUseMb();
        const double answerMb = double(grown) / (1 << 20);
        {  // the text items left in the list, and how much text they hold
            int edits = 0;
            qsizetype chars = 0;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->inherits("QQuickTextEdit")) {
                    ++edits;
                    chars += item->property("text").toString().size();
                }
                for (QQuickItem *child : item->childItems()) walk(child);
            };
            walk(chat.list.get());
            state.counters["text_items"] = edits;
            state.counters["text_item_chars"] = double(chars);
        }
        state.counters["idle_rss_mb"] = before;
        state.counters["after_rss_mb"] = after;
        state.counters["growth_per_answer_byte"] = (after - before) / answerMb;
        state.counters["answer_mb"] = answerMb;
        // What is still held (malloc's in-use heap), apart from freed memory malloc keeps.
        state.counters["heap_growth_per_answer_byte"] = (heapAfter - heapBefore) / answerMb;
    }
}
BENCHMARK(BM_StreamMemory1MB)->ArgName("paragraphs")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScrollDelegates(benchmark::State &state) {
    for (auto _ : state) {
        ChatList chat(5000);
        QMetaObject::invokeMethod(chat.list.get(), "positionViewAtBeginning");
        chat.window.grabWindow();
        const int onScreen = chat.property("alive");
        const int madeBefore = chat.property("made");
        auto *list = chat.list.get();
        const double contentHeight = list->property("contentHeight").toDouble();
        int frames = 0;
        for (double y = 0; y < contentHeight; y += 300, ++frames) {
            list->setProperty("contentY", y);
            chat.window.grabWindow();
        }
        state.counters["rows"] = chat.model->rowCount();
        state.counters["alive_on_screen"] = onScreen;
        state.counters["most_alive_while_scrolling"] = chat.property("mostAlive");
        state.counters["made_while_scrolling"] = chat.property("made") - madeBefore;
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_ScrollDelegates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("XINGYU_BENCH_PLATFORM") ? QByteArray("offscreen")
                                                                                    : qgetenv("XINGYU_BENCH_PLATFORM"));
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
