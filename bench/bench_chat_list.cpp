// links: xingyu_ai_chat_views
// The chat list's work on the GUI thread while an answer streams into a conversation of 0 or 5 000
// messages: the real MessageListModel over AiChatBloc in a ListView (offscreen, software
// renderer), each piece one read of the event stream followed by one frame, as at 30 pieces a
// second. piece_us: the read through the client, the controller and the model (one row's
// dataChanged); frame_us: the frame after it (polish, layout of the changed row, render); both as
// the answer grows past 1 KB and past 100 KB, as one paragraph and as paragraphs; the third argument
// 1 cuts an open paragraph at its wrapped lines as the chat item does, 0 leaves it whole. BM_ScrollDelegates: the 5
// 000-message list scrolled end to end; delegates made in all against the rows a screen shows.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <algorithm>
#include <ctime>
#include <memory>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/repository/impl/chat_stream_request.h"
#include "ai_chat/views/message_list_model.h"
#include "ai_chat/views/text_segments.h"
#include "app/globals.h"
#include "app/services.h"
#include "app/settings/deployment_settings.h"
#include "app/storage/db/local_db.h"
#include "support/fake_openai.h"
#include "support/test_services.h"

namespace {

// The process's default services, as the app's controllers get them.
AppServices benchServices() {
    return AppServices{appPlatform(),      appClock(),    appRandom(),      appPreferences(), appToastSink(),
                       appAnalyticsSink(), testLocalDb(), testDeployment(), appSecrets(),     appConfigCache()};
}

// A list as cheap as the rules ask of the chat items: required roles, wrapped text; a long text as
// the chat item shows it, settled segments stacked over the growing tail.
const QByteArray kList = R"(
import QtQuick
import XingyuBench
ListView {
    id: list
    property int made: 0
    property int alive: 0
    property int mostAlive: 0
    // The chat item cuts an open paragraph at its wrapped lines; false measures the list without.
    property bool cutLines: true
    width: 900; height: 600
    spacing: 8
    delegate: Rectangle {
        id: row
        required property string content
        required property var stream
        required property int type
        width: ListView.view.width
        height: label.implicitHeight + 16
        color: type === 0 ? "#e3f2fd" : "white"
        TextSegments { id: segments; text: row.content; stream: row.stream; font: tail.font; layoutWidth: list.cutLines ? label.width : 0 }
        Column {
            id: label
            x: 8; y: 8; width: parent.width - 16
            Repeater {
                model: segments
                TextEdit { required property string segment; width: label.width; text: segment; wrapMode: Text.Wrap; readOnly: true }
            }
            TextEdit { id: tail; width: label.width; text: segments.tail; wrapMode: Text.Wrap; readOnly: true }
        }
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

void fill(AiChatBloc &bloc, int n) {
    for (int i = 0; i < n; ++i)
        bloc.askSystem(QStringLiteral("第 %1 条消息，长度和平常的问题差不多，有时会折成两行显示。").arg(i));
}

struct ChatList {
    RecordingToastSink toasts;  // no stream is stopped here, so none is shown
    AiChatBloc bloc{benchServices(), nullptr};
    std::unique_ptr<MessageListModel> model;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> list;

    explicit ChatList(int messages, bool cutLines = true) {
        fill(bloc, messages);
        bloc.askSystem(QStringLiteral("问题"));
        model = std::make_unique<MessageListModel>(benchServices(), &bloc);
        QQmlComponent component(&engine);
        component.setData(kList, QUrl());
        list.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(model.get())}, {"cutLines", cutLines}})));
        if (!list) qFatal("%s", qPrintable(component.errorString()));
        window.resize(900, 600);
        list->setParentItem(window.contentItem());
        window.show();
        QMetaObject::invokeMethod(list.get(), "positionViewAtEnd");
        window.grabWindow();
    }
    int property(const char *name) const { return list->property(name).toInt(); }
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
        ChatList chat(messages, state.range(2) != 0);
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
            chat.window.grabWindow();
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
                chat.window.grabWindow();  // polish, layout and one software-rendered frame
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
BENCHMARK(BM_StreamIntoList)->ArgsProduct({{0, 5000}, {0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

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
        state.counters["rows"] = 5001;
        state.counters["alive_on_screen"] = onScreen;
        state.counters["most_alive_while_scrolling"] = chat.property("mostAlive");
        state.counters["made_while_scrolling"] = chat.property("made") - madeBefore;
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_ScrollDelegates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qmlRegisterType<TextSegments>("XingyuBench", 1, 0, "TextSegments");
    // No database: the messages stay marked as not stored, which does not matter here.
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
