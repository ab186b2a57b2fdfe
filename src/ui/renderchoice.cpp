#include "renderchoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <array>

namespace RenderChoice {

bool isSoftwareRenderer(QByteArrayView renderer) {
    // Mesa's software rasterisers, also when layered under zink ("zink (llvmpipe (…))"), and
    // the Vulkan one (lavapipe) that zink may sit on.
    static constexpr std::array<QByteArrayView, 5> software{"llvmpipe", "softpipe", "swrast",
                                                            "software rasterizer", "lavapipe"};
    const QByteArray lower = renderer.toByteArray().toLower();
    for (const QByteArrayView name : software) {
        if (lower.contains(name))
            return true;
    }
    return false;
}

Backend backendFor(QByteArrayView renderer) {
    if (renderer.trimmed().isEmpty() || isSoftwareRenderer(renderer))
        return Backend::Software;
    return Backend::Default;
}

bool userChoseBackend() {
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
           !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

QByteArray probeRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *text =
        reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer = text ? QByteArray(text) : QByteArray();
    context.doneCurrent();
    return renderer;
}

namespace {

Decision decide() {
    Decision decision;
    if (userChoseBackend()) {
        decision.userChose = true;
        return decision;
    }
    decision.renderer = probeRenderer();
    decision.backend = backendFor(decision.renderer);
    if (decision.backend == Backend::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return decision;
}

} // namespace

const Decision &applyBeforeFirstWindow() {
    static const Decision decision = decide();
    return decision;
}

} // namespace RenderChoice
