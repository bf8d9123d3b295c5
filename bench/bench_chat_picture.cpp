// links: xingyu_ai_chat
// The chat picture of 200 selected messages (questions and answers of everyday length, some with
// code), at the phone's width and device ratio 2 and at the desktop's fixed width: layout, painting
// and the image together, as "生成图片" does before the preview opens. Budget: 500 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "ai_chat/view_model/chat_item_painter.h"
#include "ai_chat/view_model/qr_code.h"

namespace {

// Even indexes become questions and odd ones answers, so a count of 200 gives 100 of each; a count
// of 0 gives an empty list.
QList<Message> conversation(int count) {
    QList<Message> out;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            out << Message::ask(
                QStringLiteral("第%1个问题：请帮我写一个函数，把列表里的数字排序后去掉重复的。").arg(i));
        } else {
            Message::AnswerValues values;
            // The answer text is repeated 1 + i % 3 times, so lengths vary: i = 1 gives two
            // copies, i = 3 one, i = 5 three, then the cycle restarts.
            values.content = QStringLiteral(
                                 "好的，下面是一个简单的实现，先排序再去重：\n\n```python\n"
                                 "def uniq_sorted(xs):\n    return sorted(set(xs))\n```\n\n"
                                 "这个函数的时间复杂度是 O(n log n)，适合大多数场景。如果列表很大，"
                                 "也可以考虑先用集合去重，再排序，结果相同。")
                                 .repeated(1 + i % 3);
            out << Message::answer(MsgStatus::success, values);
        }
    }
    return out;
}

void BM_ChatPicture(benchmark::State &state) {
    const QList<Message> messages = conversation(int(state.range(0)));
    const QSizeF window(state.range(1), 844);
    const qreal ratio = state.range(2);
    QImage logo(100, 100, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::blue);
    QImage avatar(100, 100, QImage::Format_ARGB32_Premultiplied);
    avatar.fill(Qt::red);
    // Messages, logo, avatar and QR image are built once before the loop, so their cost stays out
    // of the measured time.
    const QImage qr = QrCode::encode(QStringLiteral("https://xingyu.example.com/")).toImage();
    qint64 pixels = 0;
    for (auto _ : state) {
        // A new painter each iteration, so no layout held by an earlier one can shorten the next.
        ChatItemPainter painter(logo, qr, messages, avatar);
        const QImage image = painter.render(window, ratio);
        // Widened before multiplying, so the product of a tall picture cannot overflow int.
        pixels = qint64(image.width()) * image.height();
        benchmark::DoNotOptimize(image.constBits());
    }
    // A null QImage has width and height 0, so a failed render is reported as an error instead of
    // a fast time.
    if (pixels == 0) state.SkipWithError("no picture");
    state.counters["megapixels"] = double(pixels) / 1e6;
}
// Layout alone, with null images, at the 200-message, 390-wide size that BM_ChatPicture also runs;
// comparing the two shows what painting adds.
void BM_ChatPictureLayout(benchmark::State &state) {
    const QList<Message> messages = conversation(200);
    for (auto _ : state) {
        ChatItemPainter painter(QImage(), QImage(), messages, QImage());
        benchmark::DoNotOptimize(painter.layout(390, 844));
    }
}
BENCHMARK(BM_ChatPictureLayout)->Unit(benchmark::kMillisecond);

// Arguments are message count, window width and device ratio; the 20-message case differs from the
// first only in count, which shows how time scales.
BENCHMARK(BM_ChatPicture)->Args({200, 390, 2})->Args({200, 360, 1})->Args({20, 390, 2})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Text layout needs Qt's font system, so the application object must exist before any
    // benchmark runs.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
