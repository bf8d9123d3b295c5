// The window offscreen: every QML file loads without a warning, the fonts are there, the window
// buttons reach the window, the splash's repair deletes the database and closes the app.
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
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

#include "app/platform/window_manager.h"
#include "app/storage/db/local_db.h"
#include "components/views/app_image_provider.h"
#include "components/views/window_ops.h"
#include "support/coro_test.h"
#include "word/repair.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"
#include "unreachable_deployment.h"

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

QQuickItem *findItem(QObject *root, const QString &name) { return root->findChild<QQuickItem *>(name); }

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

    void repairDeletesTheDatabaseAndCloses() {
        const QString db = dir.filePath(QStringLiteral("repair.db"));
        waitForRethrow(LocalDb::instance().open(db));
        QVERIFY(QFile::exists(db));
        RecordingWindowManager window;
        waitForRethrow(repairDatabase(db, &window, std::chrono::milliseconds(0)));
        QVERIFY(!QFile::exists(db));
        QVERIFY(!QFile::exists(db + QStringLiteral("-wal")));
        QCOMPARE(window.closeCount(), 1);
        // The next start begins with an empty database.
        waitForRethrow(LocalDb::instance().open(db));
        QCOMPARE(waitForRethrow(LocalDb::instance().sessionDao().queryAll()).size(), 0);
        waitForRethrow(LocalDb::instance().closeDb());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
