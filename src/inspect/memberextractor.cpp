#include "memberextractor.h"

#include "aabinspector.h"
#include "inspectfailure.h"

namespace MemberExtractor {

QByteArray extract(const QString &program, const QString &archive, const QString &member,
                   const Limits &limits, int passedDescriptor, const QString &shownName) {
    const QStringList arguments{QStringLiteral("-p"), archive, member};
    return run(program, arguments, archive, limits, passedDescriptor, shownName);
}

namespace {

std::vector<std::string> plain(const QStringList &arguments) {
    std::vector<std::string> plainArguments;
    plainArguments.reserve(std::size_t(arguments.size()));
    for (const QString &argument : arguments)
        plainArguments.push_back(argument.toStdString());
    return plainArguments;
}

} // namespace

void stream(const QString &program, const QStringList &arguments, const QString &archive,
            std::chrono::milliseconds timeout, const UnzipRunner::Sink &sink,
            int passedDescriptor, const QString &shownName) {
    try {
        UnzipRunner::stream(program.toStdString(), plain(arguments), archive.toStdString(),
                            timeout, sink, passedDescriptor, shownName.toStdString());
    } catch (const InspectFailure &failure) {
        throw AABInspectorError(failure);
    }
}

QByteArray run(const QString &program, const QStringList &arguments, const QString &archive,
               const Limits &limits, int passedDescriptor, const QString &shownName) {
    try {
        return QByteArray::fromStdString(
            UnzipRunner::run(program.toStdString(), plain(arguments), archive.toStdString(), limits,
                             passedDescriptor, shownName.toStdString()));
    } catch (const InspectFailure &failure) {
        throw AABInspectorError(failure);
    }
}

} // namespace MemberExtractor
