#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

namespace Usage {
struct Command;
struct Option;
} // namespace Usage

// The command line of one command of the Qt programs, read with QCommandLineParser by the
// options its usage lists (usage.h), `--help` and `-h` added. Options come before, between or
// after the other arguments, as `--name value` or `--name=value` (`-name` too); `--` ends them.
// Qt's own error texts are not shown: each usage error is said in French, as the commands say
// theirs, and followed by the command's usage.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    explicit CommandLine(const char *command);

    // Reads the arguments that follow the command's name. False when the command ends here: its
    // help was asked for (written on standard output, status 0) or the line is wrong (said on
    // standard error, status 2); exitCode() is the status to end with.
    [[nodiscard]] bool read(const QStringList &arguments);
    [[nodiscard]] int exitCode() const { return m_exitCode; }

    // The arguments that are not options, in their order.
    [[nodiscard]] const QStringList &positional() const { return m_positional; }
    // Whether the option (its name without dashes) was given, and its value when it takes one.
    [[nodiscard]] bool isSet(const char *name) const;
    [[nodiscard]] std::optional<QString> value(const char *name) const;
    // Every value of an option that may be given more than once, in their order.
    [[nodiscard]] QStringList values(const char *name) const;

    // Says the problem, then the command's usage, on standard error; returns 2, the status of a
    // usage error.
    int usageError(const QString &problem) const;
    // The usage error of a command that takes fewer arguments than were given.
    int extraArgument(qsizetype index) const;

private:
    [[nodiscard]] const Usage::Option *optionNamed(const QString &name) const;
    // What is wrong with a line QCommandLineParser refused, named in French.
    [[nodiscard]] QString problemOf(const QStringList &arguments) const;

    const Usage::Command &m_command;
    QCommandLineParser m_parser;
    QStringList m_positional;
    int m_exitCode = 0;
};
