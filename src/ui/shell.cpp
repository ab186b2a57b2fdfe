#include "shell.h"

#include "appmodel.h"
#include "mainwindow.h"
#include "quitonsignal.h"
#include "singleinstance.h"
#include "storage.h"
#include "uitranslation.h"
#include "updater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <climits>
#include <memory>
#include <unistd.h>

int runApplication(int argc, char *argv[]) {
    // Started by an update: where to report that the window is up. Taken first, before anything
    // could start a child that would inherit it.
    const QString readyFile = Updater::takeReadyFile();
    // A widget application: the file dialog falls back to Qt's widget dialog when the desktop
    // offers no portal. Takes its own options out of argc and argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrove"));
    QApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrove"));
    // Ties the window to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quendral.Vantrove"));
    // The window's language, and the standard dialogs and controls speak it too.
    UiTranslation::install(app, UiTranslation::QtTexts::inChosenLanguage);
    quitOnTerminationSignals(app);

    // The only arguments are files to take in, as a desktop entry's %F passes them: read as the
    // bytes given (what Qt left of argv), so that a name that is not UTF-8 still names its file.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    char folder[PATH_MAX];
    const QByteArray current =
        ::getcwd(folder, sizeof folder) ? QByteArray(folder) : QFile::encodeName(QDir::currentPath());
    const QList<QUrl> files = SingleInstance::filesFromArguments(arguments, current);
    SingleInstance instance(Storage::folderPath(),
                            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.tryBecomePrimary()) {
        // Another window shows this history: it takes the files and comes to the front.
        QObject::connect(&instance, &SingleInstance::handOverFinished, &app, [](bool delivered) {
            if (!delivered)
                QTextStream(stderr)
                    << QCoreApplication::translate("Shell",
                                                  "Vantrove est déjà ouvert sur cet historique mais "
                                                  "ne répond pas. Ferme-le, puis relance Vantrove.")
                    << '\n';
            QCoreApplication::exit(delivered ? 0 : 1);
        });
        instance.handOver(files);
        return app.exec();
    }

    useWindowStyle();
    // Created once and kept for the whole process; every window shows this same model.
    AppModel model;
    // Google's consent page through xdg-open, whose failure shows the address at once.
    model.account()->useDesktopBrowser();
    // Later starts cannot reach this one, or nothing will be saved: the window says so rather
    // than pretend otherwise.
    if (!instance.failure().isEmpty())
        model.showMessage(instance.failure());
    // A second termination signal ends the process at once, the history's last change written
    // if the disk allows within a second.
    setLastWordsBeforeExit([&model] { model.waitUntilSaved(std::chrono::seconds(1)); });
    const auto forgetLastWords = qScopeGuard([] { setLastWordsBeforeExit(nullptr); });
    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    std::unique_ptr<QQuickWindow> window(createMainWindow(engine, model));
    if (!window)
        return 1;
    window->show();
    QObject::connect(&instance, &SingleInstance::filesReceived, &model,
                     [&model](const QList<QUrl> &urls) { model.intake()->takeIn(urls); });
    QObject::connect(&instance, &SingleInstance::rowReceived, &model, &AppModel::takeInFinishedRow);
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(),
                     [window = window.get()] {
                         window->show();
                         window->raise();
                         window->requestActivate();
                     });
    startForWindow(model, *window);
    model.intake()->takeIn(files);
    // Started by an update: the swap keeps the new version only once it reports this.
    QTimer::singleShot(0, &app, [readyFile] { Updater::reportStarted(readyFile); });
    return app.exec();
}
