#include "commandline.h"

#include "usage.h"

#include <QTextStream>
#include <cstdio>

namespace {

const QString helpShort = QStringLiteral("h");

} // namespace

CommandLine::CommandLine(const char *command)
    : m_command(*Usage::find(command)) {
    // `-name` is `--name`: no option has a one-letter form to be grouped with others.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Usage::Option &option : m_command.options)
        m_parser.addOption(QCommandLineOption(
            QString::fromUtf8(option.name), QString::fromUtf8(option.text.chosen()),
            option.value ? QString::fromUtf8(option.value.chosen()) : QString()));
    m_parser.addOption(QCommandLineOption({helpShort, QString::fromUtf8(Usage::helpOption.name)},
                                          QString::fromUtf8(Usage::helpOption.text.chosen())));
}

bool CommandLine::read(const QStringList &arguments) {
    // The parser takes the program's name first.
    if (!m_parser.parse(QStringList(QStringLiteral("vantrove-cli")) + arguments)) {
        m_exitCode = usageError(problemOf(arguments));
        return false;
    }
    if (m_parser.isSet(helpShort)) {
        std::fputs(Usage::help(m_command).c_str(), stdout);
        m_exitCode = 0;
        return false;
    }
    QStringList seen;
    for (const QString &name : m_parser.optionNames()) {
        const Usage::Option *option = optionNamed(name);
        if (seen.contains(name) && !(option && option->repeatable)) {
            m_exitCode =
                usageError(tr("L'option --%1 est donnée deux fois.").arg(name));
            return false;
        }
        seen.append(name);
    }
    m_positional = m_parser.positionalArguments();
    return true;
}

bool CommandLine::isSet(const char *name) const {
    return m_parser.isSet(QString::fromUtf8(name));
}

QStringList CommandLine::values(const char *name) const {
    return m_parser.values(QString::fromUtf8(name));
}

std::optional<QString> CommandLine::value(const char *name) const {
    const QString option = QString::fromUtf8(name);
    if (!m_parser.isSet(option))
        return std::nullopt;
    return m_parser.value(option);
}

int CommandLine::usageError(const QString &problem) const {
    QTextStream(stderr) << problem << '\n';
    std::fputs(Usage::synopsis(m_command).c_str(), stderr);
    return 2;
}

int CommandLine::extraArgument(qsizetype index) const {
    return usageError(
        tr("Argument en trop : « %1 ».").arg(m_positional.value(index)));
}

const Usage::Option *CommandLine::optionNamed(const QString &name) const {
    if (name == helpShort || name == QLatin1String(Usage::helpOption.name))
        return &Usage::helpOption;
    for (const Usage::Option &option : m_command.options)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// The arguments walked as the parser walked them, up to the first it refused: an unknown
// option, a flag given a value, or an option whose value is missing at the end of the line.
QString CommandLine::problemOf(const QStringList &arguments) const {
    const QStringList unknown = m_parser.unknownOptionNames();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString written = equals < 0 ? argument : argument.left(equals);
        const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
        const Usage::Option *option = optionNamed(name);
        if (!option || unknown.contains(name))
            return tr("Option inconnue : %1").arg(written);
        if (!option->value) {
            if (equals >= 0)
                return tr("L'option --%1 ne prend pas de valeur.").arg(name);
            continue;
        }
        if (equals < 0) {
            if (i + 1 == arguments.size())
                return tr("L'option --%1 attend une valeur.").arg(name);
            ++i;
        }
    }
    // A refusal this walk does not know: Qt's words, in the language of its translations.
    return tr("Ligne de commande refusée : %1").arg(m_parser.errorText());
}
