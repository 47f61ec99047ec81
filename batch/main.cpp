// vantrel-batch: the recolouring of the window, from the command line, over
// many files at once, with no display.

#include "BatchOptions.h"
#include "BatchRun.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Locale.h"
#include "Messages.h"
#include "UsageError.h"

#include <QCoreApplication>

#include <cstdio>

#include <malloc.h>

using namespace vantrel;

namespace {

void printLine(std::FILE* to, const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
}

} // namespace

int main(int argc, char* argv[])
{
    // Each picture's colour table holds sets of 2 MiB, made afresh for
    // every file: kept by the allocator between files instead of handed
    // back to the system and faulted in again page by page, which would
    // cost a small file more than its own bytes do.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    messages::setLanguage(languageOfEnvironment());
    // Qt Core only: its image plugins decode the JPEG and PNG streams that
    // a bitmap may hold, and it needs no display.
    QCoreApplication app(argc, argv);
    try {
        // The arguments as the system gives them: QCoreApplication::arguments()
        // would turn a name's bytes that are not UTF-8 into U+FFFD, and so
        // name another file.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << nameFromBytes(QByteArray(argv[i]));
        const BatchOptions options = parseOptions(arguments);
        if (options.help) {
            printLine(stdout, messages::batch::help());
            return 0;
        }
        if (options.version) {
            printLine(stdout, messages::batch::version());
            return 0;
        }
        const std::vector<BatchJob> jobs = jobsOf(options);
        interruption::catchInterrupt();
        return runBatch(options, jobs);
    } catch (const UsageError& error) {
        printLine(stderr, QStringLiteral("vantrel-batch: ") + error.message());
        printLine(stderr, messages::batch::usage());
        printLine(stderr, messages::batch::seeHelp());
        return 2;
    }
}
