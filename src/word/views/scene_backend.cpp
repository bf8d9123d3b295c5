#include "word/views/scene_backend.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

// The browser engine's library asks for a shared GL context while the application object is
// built, whatever renderer was chosen; without GL the platform says it has none. That is the
// point of the choice, not a fault, so that one line is not shown.
void withoutNoGlNotice(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && (message.contains(QLatin1String("Cannot create platform OpenGL context")) ||
                                 message.contains(QLatin1String("does not support createPlatformOpenGLContext"))))
        return;
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

bool drawsWithoutGpu(const char *driDir) {
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    if (!forced.isEmpty() && forced != "0" && forced.toLower() != "false") return true;
    return QDir(QString::fromLocal8Bit(driDir))
        .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
        .isEmpty();
}

bool chooseSceneBackend() {
    for (const char *chosen : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION"})
        if (qEnvironmentVariableIsSet(chosen)) return false;
    if (!drawsWithoutGpu()) return false;
    // The X11 platform would otherwise set up GLX (and with it llvmpipe) for a renderer that never
    // asks for it.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    previousHandler = qInstallMessageHandler(withoutNoGlNotice);
    return true;
}

void applySceneBackend(bool software) {
    if (!software) return;
    qInstallMessageHandler(previousHandler);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
