#include "usage.h"

#include <algorithm>
#include <cstring>

namespace Usage {

namespace {

constexpr Bilingual usagePrefix{"Usage : ", "Usage: "};
constexpr char program[] = "vantrove-cli ";
// The summaries in the table keep to it too.
constexpr std::size_t lineWidth = 96;

// Characters as a terminal shows them: the text is UTF-8, and none of it is wide.
std::size_t width(const std::string &text) {
    std::size_t count = 0;
    for (const unsigned char byte : text)
        count += (byte & 0xc0) != 0x80;
    return count;
}

// The synopsis's lines, each continuation set under the command's first argument.
std::string synopsisLines(const Command &command, const std::string &indent) {
    const std::string text = command.synopsis.chosen();
    const std::size_t nameEnd = text.find(' ');
    const std::string under(nameEnd == std::string::npos ? 0 : nameEnd + 1, ' ');
    std::string lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (start > 0)
            lines += indent + std::string(width(program), ' ') + under;
        lines += text.substr(start, end - start) + '\n';
        start = end + 1;
    }
    return lines;
}

// The start of a line and words after it, wrapped to the width of the lines, continuation lines
// indented; with its line feed.
std::string wrapped(std::string line, const std::string &words, std::size_t indent) {
    std::string text;
    std::size_t start = 0;
    bool first = true;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        end = end == std::string::npos ? words.size() : end;
        const std::string word = words.substr(start, end - start);
        if (!first && width(line) + 1 + width(word) > lineWidth) {
            text += line + '\n';
            line = std::string(indent, ' ') + word;
        } else {
            line += (first ? "" : " ") + word;
        }
        first = false;
        start = end + 1;
    }
    return text + line + '\n';
}

std::string optionName(const Option &option) {
    std::string name = std::string("--") + option.name;
    if (option.value)
        name += std::string(" ") + option.value.chosen();
    return name;
}

} // namespace

const Command *find(const char *name) {
    if (!name)
        return nullptr;
    for (const Command &command : commands)
        if (std::strcmp(command.name, name) == 0)
            return &command;
    return nullptr;
}

std::string synopsis(const Command &command) {
    const std::string prefix = usagePrefix.chosen();
    const std::string indent(width(prefix), ' ');
    return prefix + std::string(program) + synopsisLines(command, indent);
}

std::string help(const Command &command) {
    std::string text = synopsis(command) + '\n' + command.summary.chosen() + "\n\n" +
                       Bilingual{"Options :", "Options:"}.chosen() + '\n';
    std::size_t column = 0;
    for (const Option &option : command.options)
        column = std::max(column, width(optionName(option)));
    column = std::max(column, width(optionName(helpOption)));
    // The texts in a column of their own.
    const std::size_t textColumn = 2 + column + 3;
    const auto addOption = [&text, textColumn](const Option &option) {
        const std::string name = optionName(option);
        text += wrapped("  " + name + std::string(textColumn - 2 - width(name), ' '),
                        option.text.chosen(), textColumn);
    };
    for (const Option &option : command.options)
        addOption(option);
    addOption(helpOption);
    return text + '\n' +
           wrapped(Bilingual{"Statut de sortie : ", "Exit status: "}.chosen(),
                   command.statuses.chosen() + std::string("."), 0);
}

std::string whole() {
    const std::string prefix = usagePrefix.chosen();
    const std::string indent(width(prefix), ' ');
    std::string text;
    for (const Command &command : commands)
        text += (text.empty() ? prefix : indent) + std::string(program) +
                synopsisLines(command, indent);
    text += indent + program + "--version\n";
    text += indent + program + Bilingual{"COMMANDE --help", "COMMAND --help"}.chosen() + '\n';
    return text;
}

std::string unknownCommand(const char *name) {
    return Bilingual{"Commande inconnue : « %1 ».", "Unknown command: “%1”."}.filled({name}) +
           '\n';
}

std::string noFileToInspect() {
    return Bilingual{"Le fichier à lire manque.", "The file to read is missing."}.chosen() +
           std::string("\n");
}

bool isHelp(const char *argument) {
    return argument && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0);
}

} // namespace Usage
