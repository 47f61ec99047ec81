#include "CommandLine.h"

#include "FileNames.h"
#include "Messages.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>
#include <vector>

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

// `name` taken from `folder` when it is relative. Only "." steps and
// doubled slashes go: ".." stays, since through a link it need not lead
// where the text says.
QByteArray absolute(const QByteArray& name, const QByteArray& folder)
{
    QByteArray path = name.startsWith('/') ? name : folder + '/' + name;
    QByteArray tidy;
    tidy.reserve(path.size());
    for (const QByteArray& step : path.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        tidy += '/' + step;
    }
    if (name.endsWith('/'))
        tidy += '/';
    return tidy.isEmpty() ? QByteArray("/") : tidy;
}

} // namespace

QByteArray currentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

CommandLine parseCommandLine(const QList<QByteArray>& arguments, const QByteArray& workingFolder)
{
    CommandLine line;
    line.qtArguments << (arguments.isEmpty() ? QByteArray("vantrel") : arguments.first());
    QList<QByteArray> files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (!options || argument == "-" || !argument.startsWith('-')) {
            files << argument;
        } else if (argument == "--") {
            options = false;
        } else if (argument == "-h" || argument == "--help" || argument == "-?") {
            print(stdout, messages::usage());
            line.exitStatus = 0;
            return line;
        } else if (argument == "-v" || argument == "--version") {
            print(stdout, messages::version(QStringLiteral(VANTREL_VERSION)));
            line.exitStatus = 0;
            return line;
        } else if (argument == "-session" || argument == "--session") {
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
        if (!files.first().startsWith('/') && workingFolder.isEmpty())
            return refused(messages::noWorkingFolder(nameFromBytes(files.first())));
        line.file = nameFromBytes(absolute(files.first(), workingFolder));
    }
    return line;
}

} // namespace vantrel
