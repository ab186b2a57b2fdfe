#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Which scene graph the window draws with, decided once before its first window.
//
// Qt Quick draws through OpenGL by default. When that OpenGL is itself drawn by the processor
// (Mesa's llvmpipe, softpipe or swrast: virtual machines, remote desktops, Xvfb), every frame
// repaints the whole window in software and a single turning spinner keeps several cores busy;
// Qt Quick's own software scene graph repaints only what changed and looks the same. A user's
// QT_QUICK_BACKEND or QSG_RHI_BACKEND always wins.
namespace RenderChoice {

enum class Backend {
    Default,  // Qt Quick's own choice (OpenGL on Linux)
    Software, // Qt Quick's software scene graph
};

struct Decision {
    Backend backend = Backend::Default;
    // The OpenGL renderer seen (GL_RENDERER), empty when the platform has no OpenGL or when
    // the user chose and nothing was probed.
    QByteArray renderer;
    bool userChose = false;
};

// Whether this GL_RENDERER names a renderer that draws on the processor.
[[nodiscard]] bool isSoftwareRenderer(QByteArrayView renderer);

// The backend for the platform's OpenGL renderer; an empty renderer means no usable OpenGL.
[[nodiscard]] Backend backendFor(QByteArrayView renderer);

// Whether the environment already names a scene graph or a graphics API for Qt Quick.
[[nodiscard]] bool userChoseBackend();

// GL_RENDERER of a context made on the platform's default OpenGL, empty when there is none or
// it cannot be made current. Needs the QGuiApplication.
[[nodiscard]] QByteArray probeRenderer();

// Decides and applies the choice, once per process: later calls give the first decision. Call
// after the QGuiApplication is made and before the first QQuickWindow is.
const Decision &applyBeforeFirstWindow();

} // namespace RenderChoice
