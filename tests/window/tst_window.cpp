// The window offscreen: every QML file loads without a warning, the fonts are there, the window
// buttons reach the window, the splash's repair deletes the database and closes the app.
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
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
#include "app/storage/db/local_db.h"
#include "components/views/app_image_provider.h"
#include "components/views/window_ops.h"
#include "support/coro_test.h"
#include "support/web_engine_test.h"
#include "word/repair.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"
#include "support/unreachable_deployment.h"

Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

namespace {

QStringList qmlWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("qrc:/Xingyu"))) qmlWarnings << text;
}

QQuickItem *findItem(QObject *root, const QString &name) {
    return root->findChild<QQuickItem *>(name);
}

bool showInWindow(QObject *page, QQuickWindow &window) {
    window.resize(600, 500);
    qobject_cast<QQuickItem *>(page)->setParentItem(window.contentItem());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Items by name along the visual tree (list delegates have no QObject parent).
QList<QQuickItem *> visualItems(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name) found << child;
        found << visualItems(child, name);
    }
    return found;
}

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<GuiApp> gui;
    std::unique_ptr<QQmlApplicationEngine> engine;

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(installAppFonts().isEmpty());
        gui = std::make_unique<GuiApp>(WiringOptions{dir.filePath("data"), unreachableDeployment(dir), "linux"},
                                       std::make_shared<FakeConnectivity>());
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
        engine->addImportPath(QStringLiteral("qrc:/"));
        qInstallMessageHandler(collectWarnings);
    }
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
        QVERIFY(files.size() > 30);
        for (const QString &file : files) {
            QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + file));
            QVERIFY2(component.errors().isEmpty(), qPrintable(file + ": " + component.errorString()));
            std::unique_ptr<QObject> object(component.create());
            // List delegates take their data as required properties; only their view can make them.
            if (!object && component.errorString().contains(QLatin1String("Required property"))) continue;
            QVERIFY2(object, qPrintable(file + ": " + component.errorString()));
        }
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
        QTRY_COMPARE(list->property("count").toInt(), 4);  // heading, table, "run:", code
        auto codeText = [&] {
            const auto codes = visualItems(list, QStringLiteral("codeText"));
            return codes.size() == 1 ? codes.first()->property("text").toString() : QString();
        };
        // "int" and "1" take the theme's type and number colour.
        QTRY_VERIFY2_WITH_TIMEOUT(codeText().contains(QStringLiteral("#986801")), qPrintable(codeText()), 20000);
        QQuickItem *codeItem = visualItems(list, QStringLiteral("codeText")).constFirst();
        QString plain;
        QMetaObject::invokeMethod(codeItem, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, codeItem->property("length").toInt()));
        QCOMPARE(plain, QStringLiteral("int        x = 1;"));  // the tab as 8 spaces
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The editor: fold handles on fenced blocks, a fold hides the block's inner lines, and leaving
    // without an edit hands back the very text it was given.
    void codeEditorFoldsAndReturnsItsText() {
        const QString text = QStringLiteral("# 法术\n```html\n<p>\t1</p>\n<p>2</p>\n```\nend\n~~~\nopen");
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Components/CodeEditor.qml")));
        std::unique_ptr<QObject> page(
            component.createWithInitialProperties({{"text", text}, {"width", 600}, {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        QQuickItem *root = window.contentItem();
        QTRY_COMPARE(visualItems(root, QStringLiteral("foldHandle")).size(), 2);
        auto *edit = findItem(page.get(), QStringLiteral("codeEditorText"));
        QVERIFY(edit);
        auto lineRect = [&](int position) {
            QRectF r;
            QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
            return r;
        };
        const qreal before = lineRect(int(text.indexOf(QStringLiteral("end")))).y();
        QSignalSpy done(page.get(), SIGNAL(done(QString)));
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          visualItems(root, QStringLiteral("foldHandle")).first()->mapToScene({4, 4}).toPoint());
        QTRY_VERIFY(lineRect(int(text.indexOf(QStringLiteral("end")))).y() < before);
        QVERIFY(QMetaObject::invokeMethod(page.get(), "leave"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toString(), text);
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    void windowButtonsReachTheWindow() {
        engine->load(QUrl(QStringLiteral("qrc:/Xingyu/Word/Main.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(900, 660));
        QVERIFY(window->flags() & Qt::FramelessWindowHint);
        WindowOps::instance()->setWindow(window);
        WindowOps::instance()->clearCalls();
        for (const char *name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            QQuickItem *button = findItem(window, QString::fromLatin1(name));
            QVERIFY2(button, name);
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        }
        QCOMPARE(WindowOps::instance()->calls(),
                 (QStringList{QStringLiteral("minimize"), QStringLiteral("maximize"), QStringLiteral("close")}));
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // A start still waiting for its configuration (this window's start never runs) says so on the
    // splash, but only after a second: a quick start shows the logo alone.
    void splashTellsOfALongStart() {
        QCOMPARE(gui->wrapper().appBloc().state().initialized, std::nullopt);
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/Xingyu/Word/SplashPage.qml")));
        std::unique_ptr<QObject> page(component.createWithInitialProperties({{"width", 600}, {"height", 500}}));
        QVERIFY2(page, qPrintable(component.errorString()));
        QQuickWindow window;
        QVERIFY(showInWindow(page.get(), window));
        QQuickItem *progress = findItem(page.get(), QStringLiteral("splashProgress"));
        QVERIFY(progress);
        QVERIFY(!progress->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
        QCOMPARE(progress->property("text").toString(), QStringLiteral("正在获取配置，请稍候…"));
    }

    void repairDeletesTheDatabaseAndCloses() {
        const QString db = dir.filePath(QStringLiteral("repair.db"));
        LocalDb &store = gui->wrapper().services().db;
        waitForRethrow(store.open(db));
        QVERIFY(QFile::exists(db));
        RecordingWindowManager window;
        waitForRethrow(repairDatabase(gui->wrapper().services(), db, &window, std::chrono::milliseconds(0)));
        QVERIFY(!QFile::exists(db));
        QVERIFY(!QFile::exists(db + QStringLiteral("-wal")));
        QCOMPARE(window.closeCount(), 1);
        // The next start begins with an empty database.
        waitForRethrow(store.open(db));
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
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
