// vantrel-batch: the recolouring of the window, from the command line, over
// many files at once, with no display.

#include "BatchOptions.h"
#include "BatchRun.h"
#include "DescriptorLimit.h"
#include "FileNames.h"
#include "Interruption.h"
#include "Locale.h"
#include "Messages.h"
#include "StandardOutput.h"
#include "UsageError.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include <malloc.h>

using namespace vantrel;

namespace {

void printLine(std::FILE* to, const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
}

// What the tool needs of descriptors: its own (the standard three, Qt's
// event loop, the working folders) and, for each job at once, the input,
// its working folder and working copy, the new file and its folder, and
// the listing of that folder when stale temporary files are swept.
constexpr std::int64_t kOwnDescriptors = 16;
constexpr std::int64_t kDescriptorsPerJob = 8;

// Under -q, Qt's own notes (an image plugin's warning about a picture it
// read all the same) are left out; its errors still go to the handler
// that was there (Qt's own when there was none).
QtMessageHandler qtsHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
        qtsHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    // The stop signals are blocked before any other thread starts, so that
    // every thread inherits that and only the watching one takes them.
    interruption::catchStopSignals();
    // Each picture's colour table holds sets of 2 MiB, made afresh for
    // every file: kept by the allocator between files instead of handed
    // back to the system and faulted in again page by page, which would
    // cost a small file more than its own bytes do.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    messages::setLanguage(languageOfEnvironment());
    // A file size limit (ulimit -f) fails the write with EFBIG, which is
    // told as that file's failure, rather than ending the tool by signal.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed pipe on stdout is a failed write (EPIPE), after which the run
    // stops and cleans up before it ends by SIGPIPE (StandardOutput.h); a
    // stream output's reader gone fails that file only.
    std::signal(SIGPIPE, SIG_IGN);
    const std::int64_t descriptors = raiseDescriptorLimit();
    if (descriptors < kOwnDescriptors + kDescriptorsPerJob) {
        printLine(stderr, messages::tooFewDescriptors(QStringLiteral("vantrel-batch"), descriptors,
                                                      kOwnDescriptors + kDescriptorsPerJob));
        return 1;
    }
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
        BatchOptions options = parseOptions(arguments);
        if (options.quiet)
            qtsHandler = qInstallMessageHandler(quietHandler);
        if (options.help || options.version) {
            standardOutput::writeLine(options.help ? messages::batch::help() : messages::batch::version());
            standardOutput::endIfReaderGone();
            return standardOutput::failed() ? 1 : 0;
        }
        const std::vector<BatchJob> jobs = jobsOf(options);
        // No more jobs at once than the descriptors allow: a job that
        // would run out of them would fail its file.
        const std::int64_t fit = (descriptors - kOwnDescriptors) / kDescriptorsPerJob;
        const std::int64_t wanted = options.jobs > 0 ? options.jobs : std::int64_t(std::thread::hardware_concurrency());
        options.jobs = int(std::clamp<std::int64_t>(wanted, 1, fit));
        interruption::runBegins();
        const int status = runBatch(options, jobs);
        standardOutput::endIfReaderGone();
        return status;
    } catch (const UsageError& error) {
        printLine(stderr, QStringLiteral("vantrel-batch: ") + error.message());
        printLine(stderr, messages::batch::usage());
        printLine(stderr, messages::batch::seeHelp());
        return 2;
    }
}
