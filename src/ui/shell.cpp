#include "shell.h"

#include "appmodel.h"
#include "mainwindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTranslator>
#include <memory>

namespace {

void installQtTranslation(QGuiApplication &app, const QString &name) {
    auto *translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::French, QLocale::France), name, QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

int runApplication(int argc, char *argv[]) {
    // A widget application: the file dialog falls back to Qt's widget dialog when the desktop
    // offers no portal.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vantrove"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantrove"));
    // The standard dialogs and controls speak the same language as the rest of the window.
    installQtTranslation(app, QStringLiteral("qtbase"));
    installQtTranslation(app, QStringLiteral("qtdeclarative"));

    useWindowStyle();
    // Created once and kept for the whole process; every window shows this same model.
    AppModel model;
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return 1;
    window->show();
    return app.exec();
}
