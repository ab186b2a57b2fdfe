#include "mainwindow.h"

#include "appmodel.h"
#include "controlaccessibility.h"
#include "renderchoice.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

// Generated with the QML module: registers its C++ types. Referring to it keeps it, and the
// module's registration, in a statically linked program.
void qml_register_types_Vantrove();

void useWindowStyle() {
    // Fusion draws every control from the system palette and has no platform dependency.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
}

QQuickWindow *createMainWindow(QQmlEngine &engine, AppModel &model) {
    useWindowStyle();
    // Before the window exists: its scene graph is chosen when it is made.
    RenderChoice::applyBeforeFirstWindow();
    ControlAccessibility::install();
    // A store the compiler must keep: the linker then keeps the registration's object file.
    void (*volatile keepRegistration)() = &qml_register_types_Vantrove;
    Q_UNUSED(keepRegistration);
    // The module lives at qrc:/Vantrove; Qt 6.4 has no loading by module name yet.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantrove/Main.qml")));
    if (!component.isReady()) {
        for (const QQmlError &error : component.errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    }
    const QVariantMap properties{{QStringLiteral("appModel"), QVariant::fromValue(&model)}};
    QObject *object = component.createWithInitialProperties(properties);
    if (!object) {
        for (const QQmlError &error : component.errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window)
        delete object;
    return window;
}

void startForWindow(AppModel &model, QQuickWindow &window) {
    model.start(AppModel::History::Held);
    // Emitted by the render thread: handed to the interface thread, where the model lives.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &model, &AppModel::readHistory,
                     Qt::SingleShotConnection);
    QTimer::singleShot(std::chrono::seconds(1), &model, &AppModel::readHistory);
}
