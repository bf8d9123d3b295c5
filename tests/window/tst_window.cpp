// The window offscreen: every QML file loads without a warning, the fonts are there, the window
// buttons reach the window, the splash's repair deletes the database and closes the app.
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPointingDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "app/config/app_bloc.h"
#include "app/platform/window_manager.h"
#include "ai_chat/views/analytics_page.h"
#include "app/platform/platform_info.h"
#include "app/storage/db/local_db.h"
#include "app/umeng/logging_uploader.h"
#include "components/clip_image_model.h"
#include "components/views/app_image_provider.h"
#include "components/views/toast_model.h"
#include "components/views/window_ops.h"
#include "app/config/global_remote_config.h"
#include "support/coro_test.h"
#include "support/test_services.h"
#include "support/web_engine_test.h"
#include "word/repair.h"
#include "word/views/app_fonts.h"
#include "upgrade/views/upgrade_adaptor.h"
#include "word/views/gui_app.h"
#include "word/views/user_actions_adaptor.h"
#include "support/unreachable_deployment.h"

// Loads the app's QML pages from the resources, shows them in offscreen windows, drives them with
// made-up mouse, key and touch input, and checks both what is drawn and what the C++ side was
// told. One GuiApp and one QML engine, made in initTestCase, serve the whole run. Toasts, window
// calls, remote configuration and clipboard are shared state too, so the tests compare with a
// value taken before, clear the record first or put the old value back. Warnings from the pages
// gather in one list through a message handler, and many tests end by requiring that list to be
// empty.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

namespace {

// Filled by collectWarnings and kept from one test to the next: a warning that one test leaves
// behind also fails the later tests that check the list. The notice picture test is the one place
// that clears it.
QStringList qmlWarnings;

// While installed this takes the place of the handler before it and passes nothing on, so messages
// that do not match below are dropped, not printed.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
    // A picture from a service the test does not run (the pay codes, a notice) fails whenever its
    // answer comes: the network's word, not a fault of the page.
    if (text.contains(QLatin1String("QQuickImage: Connection refused"))) return;
    // Warnings and worse count when their text names a file under qrc:/Xingyu. Components the
    // tests write inline use other addresses, so a complaint about the test's own QML is not
    // collected.
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("qrc:/Xingyu"))) qmlWarnings << text;
}

// Follows QObject parents, so it does not reach list delegates; visualItems does that. The result
// is null when nothing has the name, which callers check before use.
QQuickItem *findItem(QObject *root, const QString &name) {
    return root->findChild<QQuickItem *>(name);
}

// The page must be a QQuickItem. Setting the visual parent puts it on screen but leaves ownership
// with the caller's unique_ptr. The result is false when the window is not exposed within the
// default wait, so callers wrap the call in QVERIFY.
bool showInWindow(QObject *page, QQuickWindow &window) {
    window.resize(600, 500);
    qobject_cast<QQuickItem *>(page)->setParentItem(window.contentItem());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Items by name along the visual tree (list delegates have no QObject parent).
QList<QQuickItem *> visualItems(QQuickItem *root, const QString &name) {
    // Depth first: a match comes before the matches inside it, and an earlier sibling's whole
    // branch before the next sibling. Tests that take the first item or index into the list depend
    // on this order. The root itself is not compared with the name.
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name) found << child;
        found << visualItems(child, name);
    }
    return found;
}

}  // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data supplies the rows for the slot of the same name,
// which then runs once per row.
class TestWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared before the engine so that, even without cleanupTestCase, the members are destroyed
    // in the needed order: the engine with its QML objects first, then the app.
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;

private slots:
    // A failure in here makes Qt Test skip the tests that follow, as none of them can run without
    // the app and the engine.
    void initTestCase() {
        // The style has to be chosen before the first QML that imports Qt Quick Controls is
        // loaded; later it has no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(installAppFonts().isEmpty());
        // The data folder lies in the temporary directory, so the run touches no real user data
        // and starts with none. The platform is given as "linux" whatever machine runs the test.
        gui = std::make_unique<GuiApp>(WiringOptions{dir.filePath("data"), unreachableDeployment(dir), "linux"},
                                       std::make_shared<FakeConnectivity>());
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Installed last, so messages from setting up the fonts, the app and the engine do not
        // count against the pages.
        qInstallMessageHandler(collectWarnings);
    }
    // The handler goes first, so nothing said while tearing down lands in the list. Then the
    // engine goes before the app, since QML objects still alive in the engine, such as the main
    // window, may use the app's objects.
    void cleanupTestCase() {
        qInstallMessageHandler(nullptr);
        engine.reset();
        gui.reset();
    }

    void everyQmlFileLoadsWithoutWarnings() {
        QStringList files;
        for (QDirIterator it(QStringLiteral(":/Xingyu"), {QStringLiteral("*.qml")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        // Guards against an empty pass: if the modules were not linked in, the listing would be
        // short or empty and the loop below would check nothing.
        QVERIFY(files.size() > 30);
        for (const QString &file : files) {
            // The iterator yields paths such as :/Xingyu/Word/Main.qml; with "qrc" in front they
            // become the URL the engine loads.
            QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + file));
            // Compile errors are checked before create(), so a delegate file that is let off below
            // still has to compile.
            QVERIFY2(component.errors().isEmpty(), qPrintable(file + ": " + component.errorString()));
            std::unique_ptr<QObject> object(component.create());
            // List delegates take their data as required properties; only their view can make them.
            if (!object && component.errorString().contains(QLatin1String("Required property"))) continue;
            QVERIFY2(object, qPrintable(file + ": " + component.errorString()));
        }
        // Checked once after the loop, so a failure lists the warnings of every file together
        // instead of stopping at the first.
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The detail page's Markdown form: blocks for text, table and code; the code rows take their
    // colours when the highlight worker answers.
    void detailPageShowsMarkdownBlocksWithHighlightedCode() {
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/MessageDetailPage.qml")));
        std::unique_ptr<QObject> page(component.createWithInitialProperties(
            {{"content", "# T\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nrun:```cpp\nint\tx = 1;\n```"},
             {"markdown", true},
             {"width", 600},
             {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;  // list delegates are made when the view is polished in a window
        QVERIFY(showInWindow(page.get(), window));
        auto *list = page->findChild<QQuickItem *>(QStringLiteral("detailMarkdown"));
        QVERIFY(list);
        // The fence opens on the same line as "run:", so the split must also work in the middle of
        // a line. Text before the fence becomes a block of its own, which makes four and not
        // three.
        QTRY_COMPARE(list->property("count").toInt(), 4);  // heading, table, "run:", code
        // Gives an empty string until exactly one code item exists, so the wait below keeps trying
        // while the list is still making its rows.
        auto codeText = [&] {
            const auto codes = visualItems(list, QStringLiteral("codeText"));
            return codes.size() == 1 ? codes.first()->property("text").toString() : QString();
        };
        // "int" and "1" take the theme's type and number colour.
        QTRY_VERIFY2_WITH_TIMEOUT(codeText().contains(QStringLiteral("#986801")), qPrintable(codeText()), 20000);
        QQuickItem *codeItem = visualItems(list, QStringLiteral("codeText")).constFirst();
        QString plain;
        // The item's text property holds the colour markup, so the bare characters are asked for
        // through getText over the full length.
        QMetaObject::invokeMethod(codeItem, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, codeItem->property("length").toInt()));
        // A tab is replaced by a fixed 8 spaces and not padded to the next stop: after "int",
        // reaching column 8 would take only 5.
        QCOMPARE(plain, QStringLiteral("int        x = 1;"));  // the tab as 8 spaces
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // A code block's header: its language, "复制" puts the source as written on the clipboard with
    // the toast, and a long block folds to its first lines and opens again — by mouse and by key.
    void detailCodeBlockCopiesAndFolds() {
        // Twenty lines, the one here and nineteen from the loop, make the block long enough to be
        // given a fold button. The tab in the first line shows below whether the copy keeps the
        // source or takes the displayed spaces.
        QString source = QStringLiteral("int\tx = 0;\n");
        for (int i = 1; i < 20; ++i) source += QStringLiteral("x += %1; // 第%1行\n").arg(i);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/AiChat/MessageDetailPage.qml")));
        std::unique_ptr<QObject> page(component.createWithInitialProperties(
            {{"content", QStringLiteral("代码：\n```cpp\n") + source + QStringLiteral("```\n")},
             {"markdown", true},
             {"width", 600},
             {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        auto *list = page->findChild<QQuickItem *>(QStringLiteral("detailMarkdown"));
        QVERIFY(list);
        QTRY_COMPARE(visualItems(list, QStringLiteral("codeCopy")).size(), 1);
        QQuickItem *copy = visualItems(list, QStringLiteral("codeCopy")).constFirst();
        QQuickItem *fold = visualItems(list, QStringLiteral("codeFold")).constFirst();
        // The block is reached by going three visual parents up from the copy button, so a change
        // in how the header is nested has to be matched here.
        QQuickItem *block = copy->parentItem()->parentItem()->parentItem();
        QTRY_VERIFY(fold->isVisible());

        // Emptied first, so text left from before cannot satisfy the comparison below.
        QGuiApplication::clipboard()->clear();
        // The toast's serial grows by one with each toast. Comparing it with the value from before
        // shows that exactly one new toast came, even if an older one had the same words.
        const int toastsBefore = ToastModel::instance()->serial();
        QTest::mouseClick(&window, Qt::LeftButton, {}, copy->mapToScene(copy->boundingRect().center()).toPoint());
        // The copied text is the source without its last line break, which merely separates the
        // code from the closing fence; chopped(1) takes off that one character.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), source.chopped(1));
        QCOMPARE(ToastModel::instance()->serial(), toastsBefore + 1);
        QCOMPARE(ToastModel::instance()->text(), QStringLiteral("复制成功!"));

        // The height while open serves twice: folded, the block must be under half of it, and
        // opened again it must return to exactly this value.
        const qreal open = block->height();
        QTest::mouseClick(&window, Qt::LeftButton, {}, fold->mapToScene(fold->boundingRect().center()).toPoint());
        QTRY_VERIFY(block->height() < open / 2);
        // The key goes to whichever item has the focus, so the fold button must take it before
        // Space is sent. This second toggle opens what the click closed.
        fold->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Space);
        QTRY_COMPARE(block->height(), open);
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The editor: fold handles on fenced blocks, a fold hides the block's inner lines, and leaving
    // without an edit hands back the very text it was given.
    void codeEditorFoldsAndReturnsItsText() {
        // The sample holds a closed html fence, the line "end" after it, and a tilde fence that is
        // never closed. The tab and the missing closing fence are there to show that the text
        // comes back unchanged.
        const QString text = QStringLiteral("# 法术\n```html\n<p>\t1</p>\n<p>2</p>\n```\nend\n~~~\nopen");
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Components/CodeEditor.qml")));
        std::unique_ptr<QObject> page(
            component.createWithInitialProperties({{"text", text}, {"width", 600}, {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        QQuickItem *root = window.contentItem();
        // Two handles: the closed html block and the open tilde block, which gets one as well.
        QTRY_COMPARE(visualItems(root, QStringLiteral("foldHandle")).size(), 2);
        auto *edit = findItem(page.get(), QStringLiteral("codeEditorText"));
        QVERIFY(edit);
        // Gives the place of a character in the editor, by its index in the text. Indexes from the
        // source string work here because the editor holds the same characters in the same order.
        auto lineRect = [&](int position) {
            QRectF r;
            QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
            return r;
        };
        // The line "end" lies below the html block and above the tilde block. It moves up only if
        // the first block's lines are hidden; folding the second block would leave it where it is.
        const qreal before = lineRect(int(text.indexOf(QStringLiteral("end")))).y();
        QSignalSpy done(page.get(), SIGNAL(done(QString)));
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          visualItems(root, QStringLiteral("foldHandle")).first()->mapToScene({4, 4}).toPoint());
        QTRY_VERIFY(lineRect(int(text.indexOf(QStringLiteral("end")))).y() < before);
        // The call runs directly on this thread, so done has been emitted by the time it returns
        // and its count can be compared without waiting.
        QVERIFY(QMetaObject::invokeMethod(page.get(), "leave"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toString(), text);
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // A page that cannot be loaded is never an empty box: a Chinese message names its address.
    void webViewThatCannotLoadNamesTheAddress() {
        const QString address = QStringLiteral("http://127.0.0.1:9/static/ravo_intro.mp4");  // nothing listens
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Components/XyWebView.qml")));
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{"source", address}, {"width", 400}, {"height", 300}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(view.get(), window));
        QQuickItem *failure = findItem(view.get(), QStringLiteral("webViewFailure"));
        QVERIFY(failure);
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 30000);
        const QString text = findItem(view.get(), QStringLiteral("webViewFailureText"))->property("text").toString();
        // Both parts are needed: the address tells the user which page failed, the Chinese words
        // tell why.
        QVERIFY2(text.contains(address) && text.contains(QStringLiteral("没有应答")), qPrintable(text));
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The same for a notice's picture (the ravo introduction).
    void noticePictureThatCannotLoadNamesTheAddress() {
        const QString address = QStringLiteral("http://127.0.0.1:9/static/guide.png");
        QQmlComponent component(engine.get());
        // The panel is a popup and needs a window around it, so the host is an ApplicationWindow
        // of its own and showInWindow is not used. The alias makes the inner panel reachable from
        // C++ as a property.
        component.setData(
            "import QtQuick\nimport QtQuick.Controls\nimport Xingyu.Upgrade\n"
            "ApplicationWindow { width: 600; height: 500; visible: true\n"
            "  property alias panel: panel\n"
            "  NoticePanel { id: panel; title: \"t\"; isImage: true; content: \"" +
                address.toUtf8() + "\" } }",
            QUrl(QStringLiteral("qrc:/test/NoticeHost.qml")));
        std::unique_ptr<QObject> host(component.create());
        QVERIFY2(host, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(host.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *panel = host->property("panel").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(panel, "open"));
        // Looked up afresh on each try, since the item may not exist until the panel is open and
        // the picture has failed. value(0) gives null for an empty list, and the wait below tests
        // for that first.
        const auto failure = [window]() -> QQuickItem * {
            return visualItems(window->contentItem(), QStringLiteral("noticePictureFailure")).value(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(failure() && failure()->isVisible(), 20000);
        const QString text = failure()->property("text").toString();
        QVERIFY2(text.contains(address), qPrintable(text));
        qmlWarnings.clear();  // the image element's own warning about the refused connection
    }

    // The clipping area over real touch input and picture files: a camera's orientation tag is
    // applied, and a pinch keeps its zoom when one finger lifts before the other.
    void clipAreaTurnsCameraPicturesAndKeepsAPinch() {
        QQmlComponent component(engine.get());
        component.setData("import Xingyu.Components\nClipImageArea { width: 400; height: 400 }", QUrl());
        std::unique_ptr<QObject> area(component.create());
        QVERIFY2(area, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(area.get(), window));
        // showInWindow leaves the window at 600 by 500. At the area's own 400 by 400, the window
        // point (200, 200) used for the touches is the middle of both.
        window.resize(400, 400);
        // Loads a picture and saves its clip straight away, with no wait in between. An empty or
        // unreadable path from saveClip gives a null image, which the checks on the result then
        // catch.
        const auto clip = [&](const QString &file) {
            area->setProperty("source", file);
            QString saved;
            QMetaObject::invokeMethod(area.get(), "saveClip", Q_RETURN_ARG(QString, saved),
                                      Q_ARG(QString, dir.filePath(QStringLiteral("clips"))));
            return QImage(saved);
        };
        // The limits are loose because JPEG compression and scaling shift the colours a little;
        // pure red and pure blue stay far on either side.
        const auto isRed = [](QColor c) { return c.red() > 200 && c.blue() < 60; };

        // Left half red, right half blue, stored landscape with the tag "turn a quarter right".
        QImage landscape(200, 100, QImage::Format_RGB32);
        landscape.fill(Qt::blue);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) landscape.setPixelColor(x, y, Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && landscape.save(&buffer, "JPG"));
        // A camera's EXIF block right after the start marker: orientation 6, "turn 90° clockwise".
        jpeg.insert(2, QByteArray::fromHex("ffe10022457869660000"
                                           "4d4d002a00000008"
                                           "0001011200030000000100060000"
                                           "00000000"));
        const QString tagged = dir.filePath(QStringLiteral("camera.jpg"));
        QFile file(tagged);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
        // Closed before the area opens it, so that no bytes are still waiting in the write buffer.
        file.close();
        const QImage upright = clip(tagged);
        QVERIFY(!upright.isNull());
        // Turned upright the red half is on top: the clip's top right corner is red, not blue.
        QVERIFY(isRed(upright.pixelColor(upright.width() - 10, 10)));
        // The second corner guards the first: a clip that was red all over would pass the check
        // above. Left unturned or turned the other way, the top right corner would be blue.
        QVERIFY(!isRed(upright.pixelColor(upright.width() - 10, upright.height() - 10)));

        // A red square in the middle of blue; a pinch doubles it, then the fingers lift one by one.
        QImage target(400, 400, QImage::Format_RGB32);
        target.fill(Qt::blue);
        for (int y = 150; y < 250; ++y)
            for (int x = 150; x < 250; ++x) target.setPixelColor(x, y, Qt::red);
        const QString plain = dir.filePath(QStringLiteral("target.png"));
        QVERIFY(target.save(plain));
        const int side = ClipImageModel::kAvatarSide;
        // The sample lies at 30 percent of the width. Unzoomed that is x = 120 in the 400 wide
        // picture, outside the red square that begins at 150, so it must be blue.
        QVERIFY(!isRed(clip(plain).pixelColor(side * 3 / 10, side / 2)));
        QPointingDevice *touch = QTest::createTouchDevice();
        const QPoint c(200, 200);
        // The fingers start 60 apart, at x = 170 and 230. After six steps of 5 each they stand at
        // 140 and 260, 120 apart, which is a zoom of two.
        QTest::touchEvent(&window, touch).press(0, c - QPoint(30, 0)).press(1, c + QPoint(30, 0));
        for (int step = 1; step <= 6; ++step)
            QTest::touchEvent(&window, touch)
                .move(0, c - QPoint(30 + 5 * step, 0))
                .move(1, c + QPoint(30 + 5 * step, 0));
        // One finger lifts while the other stays down, and the next event moves the remaining
        // finger by one pixel. A zoom worked out anew from a single finger would show itself here.
        QTest::touchEvent(&window, touch).release(0, c - QPoint(60, 0)).move(1, c + QPoint(60, 0));
        QTest::touchEvent(&window, touch).move(1, c + QPoint(61, 0));
        QTest::touchEvent(&window, touch).release(1, c + QPoint(61, 0));
        QString saved;
        // Called directly and not through clip(), which would set the source again before saving.
        QMetaObject::invokeMethod(area.get(), "saveClip", Q_RETURN_ARG(QString, saved),
                                  Q_ARG(QString, dir.filePath(QStringLiteral("clips"))));
        // At double size the red square reaches from x = 100 to 300, so the point at 120 that was
        // blue before is now red. Had the zoom been lost on lifting, it would be blue again.
        QVERIFY(isRed(QImage(saved).pixelColor(side * 3 / 10, side / 2)));
    }

    // A picked file that is no picture: the clipping page says so at once, and its check keeps
    // the avatar as it was.
    void clipPageNamesAnUnreadablePicture() {
        // The name ends in .png but the content is plain text, so a check of the extension alone
        // would not notice it.
        const QString notAPicture = dir.filePath(QStringLiteral("notes.png"));
        QFile file(notAPicture);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        file.close();
        const QString avatars = UserActionsAdaptor::instance()->avatarDir();
        const int toastsBefore = ToastModel::instance()->serial();
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Word/ClipImagePage.qml")));
        std::unique_ptr<QObject> page(component.createWithInitialProperties(
            {{"source", QUrl::fromLocalFile(notAPicture).toString()}, {"width", 400}, {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        // The first toast comes from opening the page, before anything is clicked. This one is
        // waited for; the second, after the click, must be there at once.
        QTRY_COMPARE(ToastModel::instance()->serial(), toastsBefore + 1);
        QCOMPARE(ToastModel::instance()->text(), UserActionsAdaptor::kPictureUnreadableText);
        QQuickItem *notice = findItem(page.get(), QStringLiteral("clipUnreadable"));
        QVERIFY(notice && notice->isVisible());
        QQuickItem *check = findItem(page.get(), QStringLiteral("clipSaveButton"));
        QTest::mouseClick(&window, Qt::LeftButton, {}, check->mapToScene({12, 12}).toPoint());
        QCOMPARE(ToastModel::instance()->serial(), toastsBefore + 2);
        QCOMPARE(ToastModel::instance()->text(), UserActionsAdaptor::kPictureUnreadableText);
        // The folder is searched for the name pattern of saved avatars. A folder that does not
        // exist also gives an empty list, which is just as right here.
        QVERIFY(QDir(avatars).entryList({QStringLiteral("clip_avatar*")}, QDir::Files).isEmpty());
    }

    // Pages report their view while shown: a start when shown, an end when hidden (a page pushed
    // over it) and again when it goes, under the page names of the analytics table.
    void pagesReportTheirViewWhileShown_data() {
        // Each row pairs a QML file, relative to qrc:/Xingyu/, with the page name it must report.
        // These names are what the analytics side groups by, so a renamed page file must keep its
        // reported name.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("user page") << "Word/UserPage.qml"
                                   << "my";
        QTest::newRow("account") << "Word/UserAccountPage.qml"
                                 << "my_info";
        QTest::newRow("about") << "Word/AboutApp.qml"
                               << "about";
        QTest::newRow("invitation") << "Word/InvitePage.qml"
                                    << "invite";
        QTest::newRow("redeem") << "Word/ConvertPage.qml"
                                << "topup";
        QTest::newRow("history") << "AiChat/ChatHistory.qml"
                                 << "history_log";
        QTest::newRow("message detail") << "AiChat/MessageDetailPage.qml"
                                        << "double_click";
        QTest::newRow("request settings") << "AiChat/OpenAiSettingPage.qml"
                                          << "set_parameter";
        QTest::newRow("key settings") << "AiChat/OpenAiKeySettingPage.qml"
                                      << "set_key";
        QTest::newRow("phone chat home, visitor") << "Word/MobileChatHome.qml"
                                                  << "chatpage_offline";
    }
    void pagesReportTheirViewWhileShown() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // The sink keeps the starts and ends it receives as lists of page names, which the checks
        // below read back in order.
        RecordingAnalyticsSink sink;
        FixedPlatformInfo phone(QStringLiteral("android"));  // analytics run on phones only
        AnalyticsPage::installAnalytics(UmengMixin(LoggingUploader(sink, phone)));
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/") + file));
        // Made hidden, as a page below another is: nothing is reported until it shows.
        std::unique_ptr<QObject> page(component.createWithInitialProperties({{"visible", false}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(page.get());
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        // The window is on screen by now but the page in it is hidden, so showing the window must
        // not count as showing the page.
        QVERIFY(sink.pageStarts.isEmpty());
        const QStringList once{name};
        item->setVisible(true);
        // Compared without waiting: the report has to go out within setVisible itself. The whole
        // list is compared, so a doubled start or a wrong name fails as well.
        QCOMPARE(sink.pageStarts, once);
        QVERIFY(sink.pageEnds.isEmpty());
        item->setVisible(false);
        QCOMPARE(sink.pageEnds, once);
        item->setVisible(true);
        QCOMPARE(sink.pageStarts, (QStringList{name, name}));
        // The page is visible when it is destroyed, so this second end has to come from its
        // destruction and not from a change of visibility. In total there are two starts and two
        // ends.
        page.reset();
        QCOMPARE(sink.pageEnds, (QStringList{name, name}));
        // The uploader was built on this function's own sink and platform object, so it is taken
        // out again before the next test shows a page.
        AnalyticsPage::installAnalytics(std::nullopt);
    }

    // The login page shown at start-up (not opened from the user page) runs the "init"
    // announcement check too.
    void startUpLoginPageShowsTheInitAnnouncement() {
        AnnouncementRemoteConfig notice;
        notice.key = QStringLiteral("login-page-notice");
        notice.value = QStringLiteral("登录页公告");
        notice.popTimes = 1;
        notice.platform = QStringLiteral("all");
        notice.showScene = QStringLiteral("init");
        // The configuration is shared by the whole run; the copy taken here is put back below, so
        // the notice does not turn up in later tests.
        const GlobalRemoteConfig before = remoteConfig();
        setRemoteConfig(remoteConfig().copyWith({.announcementRemoteConfig = notice}));
        QSignalSpy panels(UpgradeAdaptor::instance(), &UpgradeAdaptor::panelRequested);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Authentication/LoginPage.qml")));
        // With showBack false the page stands for the one shown at start-up, the case in which the
        // check for the "init" scene must run.
        std::unique_ptr<QObject> page(component.createWithInitialProperties({{"showBack", false}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        setRemoteConfig(before);
        // Nothing is waited for, so the request must have been made while the page was being
        // created. The signal's second argument is the notice text.
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first().at(1).toString(), notice.value);
    }

    void windowButtonsReachTheWindow() {
        // Loaded into the shared engine, the main window stays alive as a root object until the
        // engine is reset in cleanupTestCase.
        engine->load(QUrl(QStringLiteral("qrc:/Xingyu/Word/Main.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        // 900 × 660, or less on a screen with less room.
        QCOMPARE(window->size(), QSize(900, 660).boundedTo(window->screen()->availableSize()));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        WindowOps::instance()->setWindow(window);
        // Start-up may already have asked for something, so the record is emptied and the list
        // below holds the three clicks and nothing else.
        WindowOps::instance()->clearCalls();
        for (const char *name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            QQuickItem *button = findItem(window, QString::fromLatin1(name));
            QVERIFY2(button, name);
            // The button's centre is turned into window coordinates, so the click lands on it
            // wherever the title bar places it.
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        }
        QCOMPARE(WindowOps::instance()->calls(),
                 (QStringList{QStringLiteral("minimize"), QStringLiteral("maximize"), QStringLiteral("close")}));
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The pages pushed over the desktop home cover its bar: each brings the window buttons, and
    // its title bar moves the window.
    void pushedPagesKeepTheWindowButtons_data() {
        QTest::addColumn<QString>("file");
        // Start properties a page needs differ by row; the test adds the same width and height to
        // each of them.
        QTest::addColumn<QVariantMap>("properties");
        QTest::newRow("历史会话") << "AiChat/ChatHistory.qml" << QVariantMap{};
        QTest::newRow("saved session") << "AiChat/HistoryChat.qml" << QVariantMap{{"sessionId", 7}, {"title", "会话"}};
        QTest::newRow("我的法术") << "AiChat/AutoCodeExamplePage.qml" << QVariantMap{};
        QTest::newRow("ravo preview") << "AiChat/WebViewExample.qml" << QVariantMap{};
        QTest::newRow("裁剪") << "Word/ClipImagePage.qml" << QVariantMap{};
    }
    void pushedPagesKeepTheWindowButtons() {
        QFETCH(QString, file);
        QFETCH(QVariantMap, properties);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/") + file));
        properties.insert(QStringLiteral("width"), 600);
        properties.insert(QStringLiteral("height"), 500);
        std::unique_ptr<QObject> page(component.createWithInitialProperties(properties));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        // The singleton now points at a window that lives on this function's stack, so it has to
        // be released before the function ends.
        WindowOps::instance()->setWindow(&window);
        WindowOps::instance()->clearCalls();
        // A drag on the title bar, left of the buttons; then the buttons.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(360, 20));
        // Ten moves of 6 to the right and 4 down end at (420, 60), far enough from the press to
        // count as a drag and not as a click.
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(&window, QPoint(360 + 6 * i, 20 + 4 * i), 16);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(420, 60), 16);
        for (const char *name : {"minimizeButton", "closeButton"}) {
            QQuickItem *button = nullptr;
            // A page may hold more than one button of the same name, for example in a bar that is
            // not shown. The last visible one is clicked.
            for (QQuickItem *candidate : visualItems(window.contentItem(), QString::fromLatin1(name)))
                if (candidate->isVisible()) button = candidate;
            QVERIFY2(button, name);
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        }
        // The calls are copied and the window released before the checks, since a failed check
        // returns at once and would leave the singleton pointing at a destroyed window.
        const QStringList calls = WindowOps::instance()->calls();
        WindowOps::instance()->setWindow(nullptr);
        // The drag comes first and may be recorded as more than one call, so only the last two
        // entries are compared here, and the move is looked for anywhere in the list.
        QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("minimize"), QStringLiteral("close")}));
        QVERIFY2(calls.contains(QStringLiteral("move")), qPrintable(calls.join(',')));
    }

    // Pages as they were seen wrong: the agreement's title shown twice and its text against the
    // window's edge; the user page's cards off centre on a wide window.
    void agreementAndUserPageLayout() {
        QQmlComponent agreement(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Authentication/ServerPage.qml")));
        std::unique_ptr<QObject> page(agreement.createWithInitialProperties({{"width", 600}, {"height", 500}}));
        QVERIFY2(page, qPrintable(agreement.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        auto *text = findItem(page.get(), QStringLiteral("agreementText"));
        QVERIFY(text);
        QVERIFY(!text->property("markdown").toString().startsWith(QStringLiteral("# 用户协议和个人隐私保护")));
        // On a page 600 wide the text must stay between x = 16 and x = 584.
        QVERIFY(text->x() >= 16 && text->x() + text->width() <= 600 - 16);

        QQmlComponent user(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Word/UserPage.qml")));
        std::unique_ptr<QObject> userPage(user.createWithInitialProperties({{"width", 840}, {"height", 600}}));
        QVERIFY2(userPage, qPrintable(user.errorString()));
        QQuickWindow userWindow;
        QVERIFY(showInWindow(userPage.get(), userWindow));
        auto *cards = findItem(userPage.get(), QStringLiteral("userCards"));
        QVERIFY(cards);
        // Taken in scene coordinates, so the page's 840 counts and not the size of the window
        // around it. The gap on the left must equal the gap on the right once rounded: cards from
        // 120 to 720 leave 120 on both sides.
        const QRectF shown = cards->mapRectToScene(QRectF(0, 0, cards->width(), cards->height()));
        QTRY_COMPARE(qRound(shown.left()), qRound(840 - shown.right()));
    }

    // A start still waiting for its configuration (this window's start never runs) says so on the
    // splash, but only after a second: a quick start shows the logo alone.
    void splashTellsOfALongStart() {
        // The precondition of this test: start-up has neither succeeded nor failed yet. Should an
        // earlier test start the app, this line fails first and tells why the text would not come.
        QCOMPARE(gui->wrapper().appBloc().state().initialized, std::nullopt);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Word/SplashPage.qml")));
        std::unique_ptr<QObject> page(component.createWithInitialProperties({{"width", 600}, {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        QQuickItem *progress = findItem(page.get(), QStringLiteral("splashProgress"));
        QVERIFY(progress);
        // Asked right after the window is exposed, before the delay has passed; the wait below
        // then gives the text time to appear.
        QVERIFY(!progress->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
        QCOMPARE(progress->property("text").toString(), QStringLiteral("正在获取配置，请稍候…"));
    }

    // The agreement view's style sheets: heading 1 and 3, quote and bold per theme (0 light, 1 dark).
    void agreementStylesPerTheme_data() {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("h1");
        QTest::addColumn<QColor>("h3");
        QTest::addColumn<QColor>("body");
        QTest::newRow("light") << 0 << QColor(0x24, 0x29, 0x2E) << QColor(0x12, 0x19, 0x17) << QColor(0x12, 0x19, 0x17);
        QTest::newRow("dark") << 1 << QColor(Qt::white) << QColor(0xEC, 0xEC, 0xEC) << QColor(Qt::white);
    }
    void agreementStylesPerTheme() {
        QFETCH(int, theme);
        QFETCH(QColor, h1);
        QFETCH(QColor, h3);
        QFETCH(QColor, body);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Components/MarkdownWidget.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{"width", 600},
             {"height", 500},
             {"theme", theme},
             {"markdown", QStringLiteral("# 一\n\n### 三\n\n> 引用\n\n正文 **粗**")}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(view.get(), window));
        auto *root = qobject_cast<QQuickItem *>(view.get());
        QTRY_COMPARE(visualItems(root, QStringLiteral("mdText")).size(), 4);
        // Read after the count has settled at four. The indexes 0 to 3 used below follow the order
        // of the blocks in the sample.
        const auto texts = visualItems(root, QStringLiteral("mdText"));
        const auto font = [&](int i) { return texts[i]->property("font").value<QFont>(); };
        const auto colour = [&](int i) { return texts[i]->property("color").value<QColor>(); };
        QCOMPARE(colour(0), h1);
        QCOMPARE(font(0).pixelSize(), 30);
        QVERIFY(font(0).bold());
        QCOMPARE(colour(1), h3);
        QCOMPARE(font(1).pixelSize(), 18);
        QCOMPARE(colour(2), QColor(Qt::white));  // quote text on its grey box
        QCOMPARE(font(2).pixelSize(), 14);
        const auto boxes = visualItems(root, QStringLiteral("quoteBox"));
        QCOMPARE(boxes.size(), 4);  // one per text row, shown only on the quote
        QVERIFY(boxes[2]->isVisible() && !boxes[0]->isVisible());
        QCOMPARE(boxes[2]->property("color").value<QColor>(), QColor(0x95, 0x95, 0x95));
        QCOMPARE(boxes[2]->property("radius").toReal(), 4.0);
        QCOMPARE(colour(3), body);
        QCOMPARE(font(3).pixelSize(), 14);
        // The bold run at 16 in the paragraph's colour, as the rendered document has it.
        const QString html = texts[3]->property("text").toString();
        QVERIFY2(html.contains(QStringLiteral("font-size:16px")), qPrintable(html));
        // The colour is searched for in the form QColor::name() writes, #121917 for the light
        // theme and #ffffff for the dark one.
        QVERIFY2(html.contains(QStringLiteral("color:") + body.name()), qPrintable(html));
    }

    // Every confirmation dialog answers with the same pair of buttons: an outlined "取消" and a red,
    // round-ended confirm that turns busy while its task runs.
    void confirmationDialogsShareOneLook_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("confirm");
        // Opens an Item that is left unclosed: each row that uses it ends in two braces, one for
        // its dialog and one for this Item. The logout row brings its own root and does without
        // it.
        const QByteArray wrap =
            "import QtQuick\nimport Xingyu.Components\nimport Xingyu.AiChat\nimport Xingyu.Upgrade\n"
            "Item { width: 600; height: 500\n";
        QTest::newRow("message")
            << wrap + "MessageDialog { objectName: \"d\"; title: \"清空提示\"; confirmLabel: \"清空\" } }" << QString()
            << QStringLiteral("清空");
        QTest::newRow("text input") << wrap + "MessageInputDialog { objectName: \"d\"; title: \"重命名\" } }"
                                    << QString() << QStringLiteral("确定");
        QTest::newRow("update") << wrap + "UpdateDialogView { objectName: \"d\" } }" << QString()
                                << QStringLiteral("确定");
        QTest::newRow("logout") << QByteArray("import Xingyu.Word\nUserAccountPage { width: 600; height: 500 }")
                                << QStringLiteral("tourLogoutDialog") << QStringLiteral("确定");
    }
    void confirmationDialogsShareOneLook() {
        QFETCH(QByteArray, qml);
        QFETCH(QString, opener);
        QFETCH(QString, confirm);
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/dialog.qml")));
        std::unique_ptr<QObject> host(component.create());
        QVERIFY2(host, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(host.get(), window));
        // An empty opener means the dialog named "d" is opened directly. Otherwise the opener is a
        // method of the page itself, which shows its dialog the way the page does.
        if (opener.isEmpty())
            QVERIFY(QMetaObject::invokeMethod(host->findChild<QObject *>(QStringLiteral("d")), "open"));
        else
            QVERIFY(QMetaObject::invokeMethod(host.get(), qPrintable(opener)));
        QList<QQuickItem *> cancels, confirms;
        // Both lists are filled anew on each try, so after the wait they hold the items of the
        // last, successful one. More than one confirm button is allowed for, and the checks use
        // the first.
        QTRY_VERIFY([&] {
            cancels = visualItems(window.contentItem(), QStringLiteral("dialogCancel"));
            confirms = visualItems(window.contentItem(), QStringLiteral("dialogConfirm"));
            return cancels.size() == 1 && confirms.size() >= 1 && confirms.first()->isVisible();
        }());
        QCOMPARE(cancels.first()->property("text").toString(), QStringLiteral("取消"));
        auto *cancelGround = cancels.first()->property("background").value<QQuickItem *>();
        QCOMPARE(cancelGround->property("color").value<QColor>(), QColor(Qt::white));
        // A radius of half the height makes the ends full half circles, whatever height the button
        // has.
        QCOMPARE(cancelGround->property("radius").toReal(), cancelGround->height() / 2);
        QCOMPARE(confirms.first()->property("text").toString(), confirm);
        QCOMPARE(confirms.first()->property("color").value<QColor>(), QColor(0xF4, 0x43, 0x36));
        QVERIFY(confirms.first()->property("stadium").toBool());
    }

    void repairDeletesTheDatabaseAndCloses() {
        const QString db = dir.filePath(QStringLiteral("repair.db"));
        // This is the app's own database object, not one made for the test, so whatever is opened
        // here has to be closed again at the end.
        LocalDb &store = gui->wrapper().services().db;
        waitForRethrow(store.open(db));
        QVERIFY(QFile::exists(db));
        RecordingWindowManager window;
        // The database is still open when the repair starts, as it can be in the running app. The
        // delay is set to zero so the test does not wait for it.
        waitForRethrow(repairDatabase(gui->wrapper().services(), db, &window, std::chrono::milliseconds(0)));
        QVERIFY(!QFile::exists(db));
        // SQLite in write-ahead mode keeps recent changes in a file with this suffix. Left behind,
        // it would belong to a database that is gone.
        QVERIFY(!QFile::exists(db + QStringLiteral("-wal")));
        // Exactly one close request: the repair ends the app itself and must not ask twice.
        QCOMPARE(window.closeCount(), 1);
        // The next start begins with an empty database.
        waitForRethrow(store.open(db));
        // Opening the same path again creates the file and its tables anew; the query would fail
        // without the table and return rows if old data had survived.
        QCOMPARE(waitForRethrow(store.sessionDao().queryAll()).size(), 0);
        waitForRethrow(store.closeDb());
    }
};

// The browser engine of the in-app pages must be set up before the application object.
int main(int argc, char *argv[]) {
    webEngineTestSetUp();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWindow test;
    // Records where this source file lies, which Qt Test uses to find test data files.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
