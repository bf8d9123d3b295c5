// The chat picture in the window: a saved session's messages open the preview page at the
// window's width, the page shows the picture in tiles, and closing it drops the picture and ends
// select mode; the desktop's "生成图片" without a selection does nothing.
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/views/chat_page_adaptor.h"
#include "ai_chat/views/chat_picture_adaptor.h"
#include "ai_chat/view_model/chat_item_painter.h"
#include "app/platform/connectivity.h"
#include "components/views/page_navigator.h"
#include "word/views/gui_app.h"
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
        QCOMPARE(tiles->property("count").toInt(), picture->tileCount());
        QVERIFY(page->findChild<QQuickItem *>(QStringLiteral("savePictureAction")));

        page.reset();  // the page closes
        QVERIFY(picture->picture().isNull());
        QCOMPARE(picture->tileCount(), 0);
        QVERIFY(!gui->wrapper().aiChatBloc().state().selectMode);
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
