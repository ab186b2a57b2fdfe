#pragma once

class AppModel;
class QQmlEngine;
class QQuickWindow;

// Picks the Qt Quick Controls style once per process, before the first window is loaded.
void useWindowStyle();

// Loads the main window's scene for a model, in the given engine. The window shows nothing until
// shown; the caller owns it. Returns null when the scene cannot be loaded (the QML errors are
// left in the engine's warnings).
[[nodiscard]] QQuickWindow *createMainWindow(QQmlEngine &engine, AppModel &model);

// Starts the model for a window just shown: the sign-in and the update check at once, the history
// once the window has drawn its first frame (or after a second, for a window that is not drawn,
// say on another workspace), so that reading a long history takes nothing from its appearance.
void startForWindow(AppModel &model, QQuickWindow &window);
