// The chat picture: its height for a known set of messages, where bubbles, avatar and logo land,
// and the QR band in the last 80 pixels, read back by a real decoder (zbar) as the website's address.
#include <QFontMetricsF>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <zbar.h>

#include "ai_chat/view_model/chat_item_painter.h"
#include "ai_chat/view_model/qr_code.h"

namespace {

const QString kWebsite = QStringLiteral("https://xingyu.example.com/download");
constexpr QRgb kRed = 0xFFFF0000;    // the avatar
constexpr QRgb kGreen = 0xFF00FF00;  // the logo

QImage solid(QRgb colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

Message answer(const QString &text) {
    Message::AnswerValues values;
    values.content = text;
    return Message::answer(MsgStatus::success, values);
}

QImage render(const QList<Message> &messages, QSizeF window, qreal ratio) {
    ChatItemPainter painter(solid(kGreen), QrCode::encode(kWebsite).toImage(), messages, solid(kRed));
    return painter.render(window, ratio);
}

// One line of text at size 14 and the gap under it (text lines are whole pixels high).
int lineAdvance() {
    QFont font;
    font.setPixelSize(ChatItemPainter::kTextSize);
    return int(std::ceil(QFontMetricsF(font).height())) + ChatItemPainter::kMessageGap;
}

// The texts of every QR code zbar finds in an image.
QStringList decodeQrCodes(const QImage &image) {
    using namespace zbar;  // the C API, declared in a namespace when included from C++
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, unsigned(grey.width()), unsigned(grey.height()));
    zbar_image_set_data(frame, pixels.constData(), unsigned(pixels.size()), nullptr);
    QStringList texts;
    if (zbar_scan_image(scanner, frame) > 0)
        for (const zbar_symbol_t *s = zbar_image_first_symbol(frame); s; s = zbar_symbol_next(s))
            texts << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

// The colour at a logical point of a picture made at ratio r.
QRgb at(const QImage &image, qreal x, qreal y) {
    const qreal r = image.devicePixelRatio();
    return image.pixel(int(x * r), int(y * r)) | 0xFF000000;
}

}  // namespace

class TstChatItemPainter : public QObject {
    Q_OBJECT
private slots:
    void pictureSize_data();
    void pictureSize();
    void questionsRightAnswersLeft();
    void longTextWrapsInsideThePicture();
    void avatarFromAssetOrFile();
    void qrCodeStructure();
    void bandCarriesTheWebsiteCode();
};

void TstChatItemPainter::pictureSize_data() {
    QTest::addColumn<QList<Message>>("messages");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("height");  // logical
    QTest::addColumn<QSize>("pixels");

    const QList<Message> one{Message::ask(QStringLiteral("你好"))};
    QTest::newRow("one question, window 800 high") << one << QSizeF(390, 800) << 1.0 << 720 << QSize(390, 720);
    QTest::newRow("device ratio 2") << one << QSizeF(390, 800) << 2.0 << 720 << QSize(780, 1440);
    QTest::newRow("ratio 1.5 truncates") << one << QSizeF(391, 801) << 1.5 << 721 << QSize(586, 1081);
    QTest::newRow("desktop width 360") << one << QSizeF(360, 660) << 1.0 << 580 << QSize(360, 580);

    // Taller than the window: 40 + Σ(ceil(text height) + 35) + 80; a hard line break makes two lines.
    // (Latin texts: one font gives the line height, no fallback font for other scripts.)
    QList<Message> many;
    for (int i = 0; i < 30; ++i)
        many << (i % 2 ? answer(QStringLiteral("Sure")) : Message::ask(QStringLiteral("Hello?")));
    const int tall = 40 + 30 * lineAdvance() + 80;
    QTest::newRow("thirty one-line messages") << many << QSizeF(390, 844) << 1.0 << tall << QSize(390, tall);
    const int twoLines = 40 + 2 * (lineAdvance() - 35) + 35 + 80;
    QTest::newRow("two lines, short window") << QList<Message>{answer(QStringLiteral("first line\nsecond line"))}
                                             << QSizeF(390, 100) << 1.0 << twoLines << QSize(390, twoLines);
}

void TstChatItemPainter::pictureSize() {
    QFETCH(QList<Message>, messages);
    QFETCH(QSizeF, window);
    QFETCH(qreal, ratio);
    QFETCH(int, height);
    QFETCH(QSize, pixels);
    ChatItemPainter painter(solid(kGreen), QrCode::encode(kWebsite).toImage(), messages, solid(kRed));
    const QImage image = painter.render(window, ratio);
    QCOMPARE(painter.layout(window.width(), window.height()), height);
    QCOMPARE(image.size(), pixels);
    QCOMPARE(image.devicePixelRatio(), ratio);
}

void TstChatItemPainter::questionsRightAnswersLeft() {
    const qreal w = 390;
    const int row = lineAdvance();
    const QImage image =
        render({Message::ask(QStringLiteral("Hello")), answer(QStringLiteral("Hello, how can I help?")),
                Message::system(QStringLiteral("A hint"), MsgStatus::success)},
               QSizeF(w, 844), 2.0);
    const QRgb background = ChatItemPainter::kBackground;
    const QRgb blue = ChatItemPainter::kQuestionBubble;

    // Question, text top at 40: blue bubble ending 65 from the right, avatar centred 35 from it.
    QCOMPARE(at(image, w - 70, 34), blue);
    QCOMPARE(at(image, w - 62, 34), background);
    QCOMPARE(at(image, w - 35, 50), kRed);
    QCOMPARE(at(image, w - 53, 32), background);  // outside the avatar's circle
    QCOMPARE(at(image, 35, 50), background);      // no logo beside a question
    QCOMPARE(at(image, 70, 34), background);

    // Answer and system message: logo centred at (35, top + 10), white bubble from x = 65.
    for (int top : {40 + row, 40 + 2 * row}) {
        QCOMPARE(at(image, 35, top + 10), kGreen);
        QCOMPARE(at(image, 67, top + 2), qRgb(255, 255, 255));
        QCOMPARE(at(image, 63, top + 2), background);
        QCOMPARE(at(image, w - 35, top + 10), background);  // no avatar beside an answer
    }
    // The answer's text is drawn in black inside its bubble.
    bool dark = false;
    for (int x = 75; x < 200 && !dark; ++x)
        for (int y = 40 + row; y < 40 + row + 14 && !dark; ++y) dark = qGray(at(image, x, y)) < 80;
    QVERIFY(dark);
}

void TstChatItemPainter::longTextWrapsInsideThePicture() {
    const qreal w = 360;
    const QString text = QString(QStringLiteral("星")).repeated(200);
    const QImage question = render({Message::ask(text)}, QSizeF(w, 200), 1.0);
    const QImage reply = render({answer(text)}, QSizeF(w, 200), 1.0);
    // Many lines, the same for both kinds.
    QVERIFY(question.height() > 40 + 5 * lineAdvance() + 80);
    QCOMPARE(question.height(), reply.height());
    // Wrapped at w - 110: the question's bubble starts at or after 25 from the left (its text
    // ends 75 from the right); the answer's bubble ends at or before 25 from the right.
    QCOMPARE(at(question, 23, 60), ChatItemPainter::kBackground);
    QCOMPARE(at(question, 40, 60), ChatItemPainter::kQuestionBubble);
    QCOMPARE(at(reply, w - 23, 60), ChatItemPainter::kBackground);
    QCOMPARE(at(reply, w - 40, 60), qRgb(255, 255, 255));
}

void TstChatItemPainter::avatarFromAssetOrFile() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("assets/images")));
    QVERIFY(solid(kRed).save(dir.filePath(QStringLiteral("assets/images/me.png"))));
    QVERIFY(solid(kGreen).save(dir.filePath(QStringLiteral("me.png"))));
    const QImage fallback = solid(0xFF0000FF);
    const QString assets = dir.path() + QStringLiteral("/");

    // A file path is read as a file.
    QCOMPARE(loadAvatarImage(dir.filePath(QStringLiteral("me.png")), fallback).pixel(1, 1), kGreen);
    // "assets…" is looked up among the assets, never as a path of the working folder.
    QCOMPARE(loadAvatarImage(QStringLiteral("assets/images/me.png"), fallback, assets).pixel(1, 1), kRed);
    QVERIFY(QDir::setCurrent(dir.path()));
    QCOMPARE(loadAvatarImage(QStringLiteral("assets/images/me.png"), fallback, QStringLiteral(":/none/")).pixel(1, 1),
             fallback.pixel(1, 1));
    // Nothing readable: the fallback.
    for (const QString &avatar :
         {QString(), dir.filePath(QStringLiteral("gone.png")), QStringLiteral("https://x/y.png")})
        QCOMPARE(loadAvatarImage(avatar, fallback).pixel(1, 1), fallback.pixel(1, 1));
}

void TstChatItemPainter::qrCodeStructure() {
    const QrCode code = QrCode::encode(kWebsite);
    // Version v has 17 + 4v modules a side; a short address needs a small version.
    QVERIFY(code.width() >= 21 && code.width() <= 41);
    QCOMPARE((code.width() - 17) % 4, 0);
    // The three finder patterns: a dark ring, a light ring, a dark 3×3 centre.
    for (const QPoint corner : {QPoint(0, 0), QPoint(code.width() - 7, 0), QPoint(0, code.width() - 7)}) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                const int ring = std::min({x, y, 6 - x, 6 - y});
                QVERIFY2(code.isDark(corner.x() + x, corner.y() + y) == (ring != 1),
                         qPrintable(QStringLiteral("finder at %1,%2").arg(corner.x() + x).arg(corner.y() + y)));
            }
        }
    }
    const QImage image = code.toImage();
    QCOMPARE(image.size(), QSize(code.width(), code.width()));
    QCOMPARE(image.pixel(3, 3), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
    // Longer text, more modules.
    QVERIFY(QrCode::encode(kWebsite.repeated(4)).width() > code.width());
}

void TstChatItemPainter::bandCarriesTheWebsiteCode() {
    const QImage image = render({Message::ask(QStringLiteral("你好"))}, QSizeF(390, 844), 2.0);
    const qreal band = 844 - 80 - 80;  // the picture is 764 high, the band its last 80
    QCOMPARE(qRound(image.height() / image.devicePixelRatio()), 764);
    QCOMPARE(at(image, 5, band + 5), qRgb(255, 255, 255));
    QCOMPARE(at(image, 385, band + 75), qRgb(255, 255, 255));
    QCOMPARE(at(image, 5, band - 3), ChatItemPainter::kBackground);
    // A real decoder reads the website's address from the painted band.
    const QImage bandImage = image.copy(
        QRect(0, qRound(band * image.devicePixelRatio()), image.width(), qRound(80 * image.devicePixelRatio())));
    QCOMPARE(decodeQrCodes(bandImage), QStringList{kWebsite});
    // The two grey lines of text from (80, 30) of the band.
    int grey = 0;
    for (int y = 30; y < 75; ++y)
        for (int x = 80; x < 300; ++x) grey += qGray(at(image, x, band + y)) < 200;
    QVERIFY(grey > 50);
}

QTEST_MAIN(TstChatItemPainter)
#include "tst_chat_item_painter.moc"
