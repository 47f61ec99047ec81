#include "CommandLine.h"

#include "Messages.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace vantrel {

namespace {

constexpr int kWrongArguments = 2;

void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(messages::programDescription());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), messages::fileArgument(), QStringLiteral("[FILE]"));

    CommandLine line;
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        const QString why = parser.errorText().isEmpty() ? messages::oneFileOnly() : parser.errorText();
        print(stderr, why + QLatin1Char('\n') + parser.helpText());
        line.exitStatus = kWrongArguments;
    } else if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        line.exitStatus = 0;
    } else if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                          + QLatin1Char('\n'));
        line.exitStatus = 0;
    } else if (!parser.positionalArguments().isEmpty()) {
        line.file = parser.positionalArguments().first();
    }
    return line;
}

} // namespace vantrel
