// The chat picture in the window: a saved session's messages open the preview page at the
// window's width, the page shows the picture in as many tiles as its height needs, and closing it
// drops the picture and ends the chat's select mode; the desktop's "生成图片" without a selection does nothing.
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "app/config/app_bloc.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/chat_picture_adaptor.h"
#include "ai_chat/view_model/chat_item_painter.h"
#include "app/platform/connectivity.h"
#include "components/views/page_navigator.h"
#include "word/views/gui_app.h"
#include "support/coro_test.h"
#include "support/unreachable_deployment.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)

class TestChatPicturePage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        gui = std::make_unique<GuiApp>(WiringOptions{dir.filePath("data"), unreachableDeployment(dir), "linux"},
                                       std::make_shared<FakeConnectivity>());
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The start opens the database the chat keeps its conversation in.
        gui->start();
        QTRY_VERIFY_WITH_TIMEOUT(gui->wrapper().appBloc().state().initialized.has_value(), 20000);
    }
    void cleanupTestCase() {
        engine.reset();
        gui.reset();
    }

    void savedSessionMessagesOpenThePreview() {
        ChatPictureAdaptor *picture = ChatPictureAdaptor::instance();
        QVERIFY(picture);
        QSignalSpy pushes(PageNavigator::instance(), &PageNavigator::operation);
        picture->makePicture({QVariantMap{{"content", QStringLiteral("你好")}, {"type", 0}},
                              QVariantMap{{"content", QStringLiteral("你好，我是小屿")}, {"type", 1}}});
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.first().at(0).toString(), QStringLiteral("push"));
        QCOMPARE(pushes.first().at(1).toUrl(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatPaintPage.qml")));
        // No window on screen here: the phone's size stands in; two short messages fill it less 80.
        QCOMPARE(picture->pictureWidth(), 390);
        QCOMPARE(picture->pictureHeight(), 844 - 80);
        // The list keeps its kinds: the question's bubble on the right in blue, the answer's on the
        // left in white.
        const QImage image = picture->picture();
        QCOMPARE(image.pixel(390 - 70, 34), ChatItemPainter::kQuestionBubble);
        QCOMPARE(image.pixel(390 - 70, 34 + 35 + 20), ChatItemPainter::kBackground);
        QCOMPARE(image.pixel(70, 34 + 35 + 20), qRgb(255, 255, 255));

        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatPaintPage.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *tiles = page->findChild<QQuickItem *>(QStringLiteral("pictureTiles"));
        QVERIFY(tiles);
        QCOMPARE(tiles->property("count").toInt(), 1);  // 764 logical pixels fit one tile of 1024
        QVERIFY(page->findChild<QQuickItem *>(QStringLiteral("savePictureAction")));

        // The chat is in select mode with one of its messages when the preview closes.
        AiChatBloc &chat = gui->wrapper().aiChatBloc();
        waitForRethrow(chat.useSession({Message::ask(QStringLiteral("问"))}));
        chat.select(chat.state().session.messages.first());
        QVERIFY(chat.state().selectMode);
        page.reset();  // the page closes
        QVERIFY(picture->picture().isNull());
        QCOMPARE(picture->tileCount(), 0);
        QVERIFY(!chat.state().selectMode);
        QVERIFY(chat.state().selects.isEmpty());
    }

    // A long conversation is shown in as many tiles as its height needs.
    void tallPictureInTiles() {
        ChatPictureAdaptor *picture = ChatPictureAdaptor::instance();
        QVariantList messages;
        for (int i = 0; i < 40; ++i)
            messages << QVariantMap{{"content", QStringLiteral("第 %1 条消息，写得长一些，好让图片更高。").arg(i)},
                                    {"type", i % 2}};
        picture->makePicture(messages);
        const QImage image = picture->picture();
        const int height = qRound(image.height() / image.devicePixelRatio());
        const int expected = (height + ChatPictureAdaptor::kTileHeight - 1) / ChatPictureAdaptor::kTileHeight;
        QVERIFY2(expected >= 2, qPrintable(QString::number(height)));

        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatPaintPage.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *tiles = page->findChild<QQuickItem *>(QStringLiteral("pictureTiles"));
        QVERIFY(tiles);
        QCOMPARE(tiles->property("count").toInt(), expected);
    }

    void desktopButtonWantsASelection() {
        QSignalSpy pushes(PageNavigator::instance(), &PageNavigator::operation);
        QVERIFY(gui->wrapper().aiChatBloc().state().selects.isEmpty());
        ChatPageAdaptor::instance()->makePicture();
        QCOMPARE(pushes.size(), 0);
        QVERIFY(ChatPictureAdaptor::instance()->picture().isNull());
    }
};

QTEST_MAIN(TestChatPicturePage)
#include "tst_chat_picture_page.moc"
