/*
 * Reads the raw argument bytes in one pass from left to right, then checks the file names gathered
 * on the way. Help, the version and a refusal print and return at once, so the first one met
 * decides the outcome. Whenever exitStatus is set, file is empty.
 */
#include "CommandLine.h"

#include "FileNames.h"
#include "Messages.h"

#include <cstdio>

namespace vantrel {

namespace {

constexpr int kWrongArguments = 2;

void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

CommandLine refused(const QString& why)
{
    print(stderr, why + QLatin1Char('\n') + messages::usage());
    CommandLine line;
    line.exitStatus = kWrongArguments;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QList<QByteArray>& arguments, const QByteArray& workingFolder)
{
    CommandLine line;
    line.qtArguments << (arguments.isEmpty() ? QByteArray("vantrel") : arguments.first());
    QList<QByteArray> files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        // A lone "-" counts as a file name, and so does an empty argument, which is refused after
        // the loop.
        if (!options || argument == "-" || !argument.startsWith('-')) {
            files << argument;
        } else if (argument == "--") {
            options = false;
        } else if (argument == "-h" || argument == "--help" || argument == "-?") {
            // Files are counted only after the loop, so "a b --help" prints the help with status
            // 0.
            print(stdout, messages::usage());
            line.exitStatus = 0;
            return line;
        } else if (argument == "-V" || argument == "-v" || argument == "--version") {
            print(stdout, messages::version(QStringLiteral(VANTREL_VERSION)));
            line.exitStatus = 0;
            return line;
        } else if (argument == "-session" || argument == "--session") {
            // The next argument is the id whatever it holds, even "--"; the size check keeps
            // arguments[i] below in range.
            if (++i == arguments.size())
                return refused(messages::optionNeedsValue(nameFromBytes(argument)));
            line.qtArguments << QByteArray("-session") << arguments[i];
        } else {
            return refused(messages::unknownOption(nameFromBytes(argument)));
        }
    }
    if (files.size() > 1)
        return refused(messages::oneFileOnly());
    if (!files.isEmpty()) {
        if (files.first().isEmpty())
            return refused(messages::emptyFileName());
        // Only a relative name needs the working folder.
        if (!files.first().startsWith('/') && workingFolder.isEmpty())
            return refused(messages::noWorkingFolder(nameFromBytes(files.first())));
        line.file = nameFromBytes(absoluteName(files.first(), workingFolder));
    }
    return line;
}

} // namespace vantrel
