#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A signal sent to the running program once `when` holds (asked each time the event loop
// turns, so a fake server of the test can have seen the request it waits for).
struct CliInterrupt {
    int signal = 0;
    std::function<bool()> when;
};

// Runs a program of the build (vantrove-cli and the two Qt programs it hands commands to), or a
// tool of the system, as one would from a terminal: in a home of the runner's own (HOME, the XDG
// data, config, cache and state folders, and a runtime folder only the user may enter),
// standard input at its end, and for a bounded time. The test's event loop turns while it waits,
// so that a fake server living in the test answers the program.
class CliRunner {
public:
    // own: folders of the runner's own, made empty. test: the test's own folders (which
    // tests/isolated.sh made private), for a test that reads through the libraries what the
    // program wrote there.
    enum class Home { own, test };

    struct Result {
        // The exit status; -1 when the program did not start, crashed or was stopped.
        int exitCode = -1;
        // Stopped (killed) at the timeout.
        bool timedOut = false;
        QByteArray out;
        QByteArray err;
        // From the start to the end (or the kill).
        qint64 elapsedMs = 0;
        [[nodiscard]] QString outText() const { return QString::fromUtf8(out); }
        [[nodiscard]] QString errText() const { return QString::fromUtf8(err); }
    };

    using Interrupt = CliInterrupt;

    explicit CliRunner(Home home = Home::own);

    // build/src/cli/NAME.
    [[nodiscard]] static QString buildProgram(const QString &name = QStringLiteral("vantrove-cli"));

    // vantrove-cli of the build.
    [[nodiscard]] Result cli(const QStringList &arguments, const QProcessEnvironment &extra = {},
                             const Interrupt &interrupt = {}) const;
    // Any program, with variables added to (or replacing) the runner's for this run only.
    [[nodiscard]] Result run(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &extra = {},
                             const Interrupt &interrupt = {}) const;
    // vantrove-cli with its arguments passed as bytes, as they are: a name that is not UTF-8
    // cannot be given as text. Standard error is kept apart as with the others.
    [[nodiscard]] Result cliBytes(const QList<QByteArray> &arguments) const;

    // For every later run: a variable set, and the time after which the program is killed
    // (60 s unless set).
    void setVariable(const QString &name, const QString &value);
    void removeVariable(const QString &name);
    // The folder the program starts in (the test's own unless set).
    void setWorkingDirectory(const QString &folder) { m_workingDirectory = folder; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    // False when the folders could not be made.
    [[nodiscard]] bool isValid() const { return m_valid; }
    [[nodiscard]] QString home() const { return variable("HOME"); }
    [[nodiscard]] QString dataHome() const { return variable("XDG_DATA_HOME"); }
    [[nodiscard]] QString configHome() const { return variable("XDG_CONFIG_HOME"); }
    [[nodiscard]] QString runtimeDir() const { return variable("XDG_RUNTIME_DIR"); }

private:
    [[nodiscard]] QString variable(const char *name) const;

    QTemporaryDir m_root;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QString m_workingDirectory;
    int m_timeout = 60000;
    bool m_valid = true;
};
