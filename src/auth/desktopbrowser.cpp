#include "desktopbrowser.h"

#include <QProcess>
#include <QStandardPaths>

namespace DesktopBrowser {

bool open(const QUrl &url, std::function<void()> failed) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    // No parent: the process object goes when xdg-open ends, which may be after the window.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Either signal may come first when it cannot be started; failed() is said once.
    auto reported = std::make_shared<bool>(false);
    const auto report = [reported, failed] {
        if (*reported)
            return;
        *reported = true;
        if (failed)
            failed();
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         report();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             report();
                         process->deleteLater();
                     });
    process->start();
    return true;
}

} // namespace DesktopBrowser
