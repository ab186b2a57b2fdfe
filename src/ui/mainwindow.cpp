#include "mainwindow.h"

#include "appmodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

void useWindowStyle() {
    // Fusion draws every control from the system palette and has no platform dependency.
    if (QQuickStyle::name().isEmpty())
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
}

QQuickWindow *createMainWindow(QQmlEngine &engine, AppModel &model) {
    useWindowStyle();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/vantrove/qml/Main.qml")));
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
