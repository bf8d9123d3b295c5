// links: xingyu_ai_chat_views xingyu_ai_chat_viewsplugin xingyu_authentication_views xingyu_authentication_viewsplugin xingyu_components_views xingyu_components_viewsplugin
// Answers drawn as Markdown in the conversation ("对话中渲染 Markdown" on, arg markdown:1) against
// the plain-text list of the same run (markdown:0): the real MessageListModel over AiChatBloc in
// a ListView of the app's ChatItem (offscreen, software renderer), the chat page's adaptor giving
// the setting. BM_RichStream: a 100 KB answer with 20 code blocks and 30 formulas streamed into a
// 5 000-message conversation at 4 characters a piece, a frame after every 8th piece (about one a
// frame at the pace services send): the GUI thread's CPU per piece (reads plus their share of the
// frames) over the first and the last tenth of the answer, their ratio, the frames' wall times
// and the longest piece. BM_RichFirstScreen: that answer, stored, opened at the end of the
// conversation: its first frame. BM_RichScrollMemory: the 5 000 messages (answers with code and
// formulas) scrolled end to end: what the heap holds and the resident growth. BM_BadInput: hostile
// answers streamed into a short conversation: the longest read and the longest frame.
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

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/send_message.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/view_model/chat_page_model.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/message_list_model.h"
#include "app/platform/file_picker.h"
#include "app/storage/db/local_db.h"
#include "app/storage/db/session_po.h"
#include "authentication/bloc/auth_bloc.h"
#include "authentication/user/user_bloc.h"
#include "authentication/views/user_bloc_adaptor.h"
#include "components/views/app_image_provider.h"
#include "stream_bench_kit.h"
#include "support/coro_test.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

namespace {

using stream_bench::benchServices;

const QByteArray kList = R"(
import QtQuick
import Xingyu.AiChat
ListView {
    id: list
    width: 900; height: 600
    spacing: 15
    cacheBuffer: 800
    delegate: ChatItem {
        width: list.width
        cardActive: y + height > list.contentY && y < list.contentY + list.height
    }
}
)";

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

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

// 100 KB: sections of prose, lists and a table, 20 code blocks of 60 lines, 30 formulas (inline and
// display, some with Chinese in \text{}).
QString richAnswer() {
    QString text;
    for (int block = 0; text.size() < 100 * 1024; ++block) {
        text += QStringLiteral(
                    "## 第 %1 节\n\n这是一段很长的说明文字，包含 **粗体**、*斜体* 和链接 https://example.com 。\n"
                    "- 要点一\n- 要点二\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n")
                    .arg(block);
        if (block < 30)
            text += block % 2 ? QStringLiteral("由公式 $a_{%1}^2 + b^2 = c^2$ 可知结果。\n\n").arg(block)
                              : QStringLiteral("$$\\text{面积}_{%1} = \\int_0^{r} 2\\pi t\\,dt$$\n\n").arg(block);
        if (block < 20) {
            text += QStringLiteral("```cpp\n");
            for (int i = 0; i < 60; ++i)
                text += QStringLiteral("    int value%1 = compute(%2, \"text %1\"); // 注释\n").arg(i).arg(block);
            text += QStringLiteral("```\n\n");
        }
    }
    return text;
}

QList<Message> conversation(int n, const QString &last = {}) {
    QList<Message> out;
    for (int i = 0; out.size() < n; ++i) {
        out << Message::ask(QStringLiteral("第 %1 个问题，长度和平常的问题差不多？").arg(i));
        QString text = QStringLiteral("第 %1 个回答的第一段，**要点**如下 $x_%1$。\n\n- 一\n- 二").arg(i);
        if (i % 3 == 0) text += QStringLiteral("\n\n```cpp\nint main() {\n    return %1;\n}\n```\n\n最后一段。").arg(i);
        out << Message::answer(MsgStatus::success, {.content = text});
    }
    if (last.isEmpty())
        out << Message::ask(QStringLiteral("写一篇长文"));
    else
        out << Message::answer(MsgStatus::success, {.content = last});
    return out;
}

struct OpenStore {
    QTemporaryDir dir;
    OpenStore() {
        waitForRethrow(testLocalDb().open(dir.filePath(QStringLiteral("xingyu.db"))));
        waitForRethrow(testLocalDb().sessionDao().insert(SessionPo{0, QStringLiteral("临时会话"), QString(), 1}));
    }
    ~OpenStore() { waitInCleanup(testLocalDb().closeDb()); }
};

struct RichChat {
    RecordingToastSink toasts;
    OpenStore store;
    TestServices pageServices;  // the setting lives in memory, not in the user's preferences
    AiChatBloc bloc{benchServices(), nullptr};
    AuthBloc auth{benchServices(), nullptr};
    UserBloc user{benchServices(), nullptr};
    UserBlocAdaptor userAdaptor{benchServices(), &user, &auth};
    ChatPageModel pageModel{benchServices(), &bloc, &user};
    SignalFilePicker picker;
    ChatPageAdaptor page{pageServices, &pageModel, &auth, &picker,
                         ChatLogicContext{.userBloc = &user, .aiChatBloc = &bloc}};
    std::unique_ptr<MessageListModel> model;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> list;
    double firstFrameMs = 0;

    RichChat(const QList<Message> &messages, bool markdown) {
        waitForRethrow(bloc.useSession(messages));
        page.setMarkdownInChat(markdown);
        model = std::make_unique<MessageListModel>(benchServices(), &bloc);
        MessageListModel::install(model.get());
        UserBlocAdaptor::install(&userAdaptor);
        ChatPageAdaptor::install(&page);
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        QElapsedTimer wall;
        wall.start();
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
        firstFrameMs = double(wall.nsecsElapsed()) / 1e6;
    }
    ~RichChat() {
        list.reset();
        MessageListModel::install(nullptr);
        UserBlocAdaptor::install(nullptr);
        ChatPageAdaptor::install(nullptr);
    }
    void frame() {
        QCoreApplication::processEvents();  // highlighted code and drawn formulas arrive as events
        QMetaObject::invokeMethod(list.get(), "positionViewAtEnd");
        window.grabWindow();
    }
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

struct StreamFigures {
    QList<double> perPiece;  // GUI-thread µs: the read plus its share of the frame after it
    QList<double> frames;    // wall µs
    double longestUs = 0;    // one read, or one frame, whichever is longer
};

StreamFigures stream(RichChat &chat, const QString &answer, int pieceSize, int piecesPerFrame) {
    ChatStreamRequest request = stream_bench::requestFor(chat.bloc);
    StreamFigures out;
    QList<double> reads;
    for (qsizetype at = 0; at < answer.size(); at += pieceSize) {
        const QString read = QString::fromUtf8(stream_bench::event(answer.mid(at, pieceSize)));
        double t = threadCpuUs();
        request.onDataReceive(read);
        reads.append(threadCpuUs() - t);
        out.longestUs = std::max(out.longestUs, reads.back());
        if (reads.size() % piecesPerFrame != 0 && at + pieceSize < answer.size()) continue;
        QElapsedTimer wall;
        wall.start();
        t = threadCpuUs();
        chat.frame();
        const double cpu = threadCpuUs() - t;
        out.frames.append(double(wall.nsecsElapsed()) / 1e3);
        out.longestUs = std::max(out.longestUs, cpu);
        for (double r : reads) out.perPiece.append(r + cpu / double(reads.size()));
        reads.clear();
    }
    return out;
}

double meanOf(const QList<double> &v, qsizetype from, qsizetype to) {
    double sum = 0;
    for (qsizetype i = from; i < to; ++i) sum += v.at(i);
    return to > from ? sum / double(to - from) : 0;
}

void BM_RichStream(benchmark::State &state) {
    const QString answer = richAnswer();
    for (auto _ : state) {
        RichChat chat(conversation(5000), state.range(0) != 0);
        const StreamFigures f = stream(chat, answer, 4, 8);
        const qsizetype tenth = f.perPiece.size() / 10;
        const double first = meanOf(f.perPiece, 0, tenth);
        const double last = meanOf(f.perPiece, f.perPiece.size() - tenth, f.perPiece.size());
        state.counters["piece_us_first10"] = first;
        state.counters["piece_us_last10"] = last;
        state.counters["last_over_first"] = first > 0 ? last / first : 0;
        state.counters["frame_ms_median"] = median(f.frames) / 1000;
        state.counters["frame_ms_worst"] = *std::max_element(f.frames.cbegin(), f.frames.cend()) / 1000;
        state.counters["longest_block_ms"] = f.longestUs / 1000;
    }
}
BENCHMARK(BM_RichStream)->ArgName("markdown")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RichFirstScreen(benchmark::State &state) {
    const QList<Message> messages = conversation(5000, richAnswer());
    for (auto _ : state) {
        RichChat chat(messages, state.range(0) != 0);
        state.counters["first_screen_ms"] = chat.firstFrameMs;
    }
}
BENCHMARK(BM_RichFirstScreen)->ArgName("markdown")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RichScrollMemory(benchmark::State &state) {
    const QList<Message> messages = conversation(5000);
    for (auto _ : state) {
        const double rssBefore = residentMb();
        const double heapBefore = heapInUseMb();
        RichChat chat(messages, state.range(0) != 0);
        QMetaObject::invokeMethod(chat.list.get(), "positionViewAtBeginning");
        chat.frame();
        const double contentHeight = chat.list->property("contentHeight").toDouble();
        for (double y = 0; y < contentHeight; y += 300) {
            chat.list->setProperty("contentY", y);
            chat.frame();
        }
        chat.frame();
        state.counters["heap_mb"] = heapInUseMb() - heapBefore;
        state.counters["rss_growth_mb"] = residentMb() - rssBefore;
    }
}
BENCHMARK(BM_RichScrollMemory)->ArgName("markdown")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

QString badInput(int which) {
    switch (which) {
        case 0: {  // 10 000 nested list levels
            QString s;
            for (int i = 0; i < 10000; ++i) s += QStringLiteral("- ");
            return s + QStringLiteral("最深处\n");
        }
        case 1: {  // a table of 5 000 columns
            QString head = QStringLiteral("|"), rule = QStringLiteral("|"), row = QStringLiteral("|");
            for (int i = 0; i < 5000; ++i) {
                head += QStringLiteral("列%1|").arg(i);
                rule += QStringLiteral("---|");
                row += QStringLiteral("%1|").arg(i);
            }
            return head + u'\n' + rule + u'\n' + row + u'\n' + row + u'\n';
        }
        case 2:  // a 1 MB single line
            return QString(1 << 20, u'字');
        case 3: {  // unbalanced fences and dollars
            QString s;
            for (int i = 0; i < 2000; ++i)
                s += i % 3 ? QStringLiteral("$a_%1 + ` $$ \\( ").arg(i) : QStringLiteral("\n```js\n$x$ ");
            return s;
        }
        default: {  // HTML and script
            QString s;
            for (int i = 0; i < 1000; ++i)
                s += QStringLiteral("<script>alert(%1)</script><img src=x onerror=alert(1)><div style=\"x\">段</div>\n")
                         .arg(i);
            return s;
        }
    }
}

// Arg 0: which input; the 1 MB line goes in pieces of 256 characters (4 would take 262 144 reads).
void BM_BadInput(benchmark::State &state) {
    const int which = int(state.range(0));
    const QString answer = badInput(which);
    for (auto _ : state) {
        RichChat chat(conversation(20), true);
        const StreamFigures f = stream(chat, answer, which == 2 ? 256 : 4, 8);
        state.counters["longest_block_ms"] = f.longestUs / 1000;
        state.counters["frame_ms_worst"] = *std::max_element(f.frames.cbegin(), f.frames.cend()) / 1000;
        state.counters["chars"] = double(answer.size());
    }
}
BENCHMARK(BM_BadInput)->ArgName("input")->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
