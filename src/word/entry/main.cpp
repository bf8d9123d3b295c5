// xingyu: the window app on the shared controllers and data folder.
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTranslator>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <cstdio>

#include "app/platform/app_paths.h"
#include "app/platform/platform_info.h"
#include "app/platform/single_instance.h"
#include "components/views/app_image_provider.h"
#include "components/views/platform_flags.h"
#include "components/views/window_ops.h"
#include "word/log_rules.h"
#include "word/views/app_fonts.h"
#include "word/views/gui_app.h"
#include "word/views/scene_backend.h"
#include "word/views/screen_tour.h"
#include "word/views/startup_report.h"
#include "word/views/tour_actions.h"

// Statically linked QML modules must be imported by name here; otherwise the linker may drop them
// and Main.qml's imports fail at run time. A new static module needs its own line.
Q_IMPORT_QML_PLUGIN(Xingyu_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_UpgradePlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AuthenticationPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_AiChatPlugin)
Q_IMPORT_QML_PLUGIN(Xingyu_WordPlugin)

int main(int argc, char *argv[]) {
    // Started before any Qt set-up, so the time given to the start-up report includes that set-up.
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Quiet from the first line on; --verbose is read below, once the arguments are parsed.
    installLogRules(false);
    // The renderer first: the browser engine of the in-app pages, set up next, shares its GL context.
    const bool softwareScene = chooseSceneBackend();
    // Qt requires this call before the application object is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    applySceneBackend(softwareScene);
    QGuiApplication::setApplicationName(QStringLiteral(XINGYU_APP_NAME));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("星屿"));
    // The parser's --version prints the application name and this version, so both are set before
    // the arguments are processed.
    QGuiApplication::setApplicationVersion(QStringLiteral(XINGYU_VERSION));
    // The Controls style is fixed once QML loads the controls, so it has to be chosen before the
    // engine runs.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("星屿 — AI 对话客户端 (AI chat client)"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("所有数据放在这一个目录 (one folder for all data)"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption deployment(QStringLiteral("deployment"), QStringLiteral("部署配置文件 (deployment file)"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption platform(QStringLiteral("platform"),
                                      QStringLiteral("按此平台运行 (act as): android|ios|macos|windows|linux"),
                                      QStringLiteral("NAME"));
    const QCommandLineOption tour(QStringLiteral("screen-tour"),
                                  QStringLiteral("走遍每个界面并保存截图 (walk every screen, one PNG each)"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption report(
        QStringLiteral("startup-report"),
        QStringLiteral("报告启动时间和内存后退出 (print start-up time and memory, then quit)"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("输出调试日志 (debug and info log lines on stderr; QT_LOGGING_RULES still decides)"));
    parser.addOptions({dataDir, deployment, platform, tour, report, verbose});
    // Exits the process itself for --help, --version or an unknown option, so those cases never
    // reach the single-instance claim below.
    parser.process(application);
    if (parser.isSet(verbose)) installLogRules(true);

    // A second start on the same data folder brings the running window forward and leaves.
    SingleInstance instance(AppPaths(parser.value(dataDir)).appSupportDir());
    // The tests run left to right: a tour or a report never claims the folder, so either can run
    // beside an open window. Leaving because another instance holds the folder counts as success,
    // hence 0.
    if (!parser.isSet(tour) && !parser.isSet(report) && !instance.claim()) return 0;

    // Qt's own texts (file dialogs, standard menus and buttons) in Chinese.
    QTranslator qtTexts;
    // The application keeps only a pointer to the translator, so it lives in main's frame until
    // after the event loop. If no file matches, Qt's texts simply stay untranslated.
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QGuiApplication::installTranslator(&qtTexts);

    // Needs the application object, and comes before the QML so the first items already use the
    // font. A missing family is reported but does not stop the start.
    QString fontProblem = installAppFonts();
    if (!fontProblem.isEmpty()) fprintf(stderr, "%s\n", qUtf8Printable(fontProblem));
    // The installed desktop entry's name, so docks match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.xingyu.Xingyu"));
    QIcon windowIcon;
    // Three sizes, so the desktop can pick a near one instead of scaling a single picture.
    for (const int side : {32, 64, 256}) windowIcon.addPixmap(QPixmap::fromImage(AppImageProvider::logo(side)));
    QGuiApplication::setWindowIcon(windowIcon);

    std::unique_ptr<GuiApp> gui;
    try {
        gui = std::make_unique<GuiApp>(
            WiringOptions{parser.value(dataDir), parser.value(deployment), parser.value(platform)});
    } catch (const WiringError &e) {
        // Printed to stderr because no window exists yet. Exit code 2 marks an unusable setting, 1
        // below marks QML that did not load.
        fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    // Set before the QML loads, so the first bindings already see the system chosen with
    // --platform.
    PlatformFlags::instance()->setOs(gui->wrapper().services().platform.os());

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(QStringLiteral("xy"), new AppImageProvider);
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->load(QUrl(QStringLiteral("qrc:/Xingyu/Word/Main.qml")));
    // load() returns nothing, so an empty root list is the sign of failure. The engine is declared
    // after gui, so on this early return it is also destroyed first, as in the explicit teardown
    // below.
    if (engine->rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    WindowOps::instance()->setWindow(window);
    // The window is the context object, so the connection ends with it, and a request arriving
    // during teardown cannot call into a destroyed window.
    QObject::connect(&instance, &SingleInstance::raiseRequested, window, [window] {
        if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
        window->show();
        window->raise();
        window->requestActivate();
    });

    std::unique_ptr<TourActions> tourActions;
    std::unique_ptr<ScreenTour> screenTour;
    if (parser.isSet(tour)) {
        tourActions = std::make_unique<TourActions>(gui->wrapper(), gui->keySetting());
        // The callback holds a reference to the local tourActions pointer. That works because the
        // event loop runs inside this frame and the tour is reset before its actions.
        screenTour =
            std::make_unique<ScreenTour>(window, &gui->relations(), parser.value(tour),
                                         [&tourActions](const QString &step) { return tourActions->step(step); });
    }
    std::unique_ptr<StartupReport> startupReport;
    if (parser.isSet(report)) startupReport = std::make_unique<StartupReport>(window, &gui->relations(), sinceStart);
    // Comes after the window and any tour or report are set up, so they are in place for whatever
    // the start triggers.
    gui->start();
    const int code = application.exec();
    // The QML engine goes first: its bindings still read the adaptors the wiring owns.
    screenTour.reset();
    tourActions.reset();
    startupReport.reset();
    engine.reset();
    gui.reset();
    return code;
}
