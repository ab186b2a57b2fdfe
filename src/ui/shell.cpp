#include "shell.h"

#include <QGuiApplication>
#include <QQuickWindow>

int runApplication(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setTitle(QStringLiteral("Vantrove"));
    window.show();
    return app.exec();
}
