/*
 * Bytes go straight to the stdout descriptor, and two atomic flags keep the outcome for every
 * thread. Either flag turns later writes into no-ops. Only the reader's leaving also stops the
 * run, through interruption.
 */
#include "StandardOutput.h"

#include "Interruption.h"
#include "Messages.h"
#include "RetriedCalls.h"
#include "TerminalProgress.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace vantrel::standardOutput {

namespace {

std::atomic<bool> writeFailed{false};
std::atomic<bool> readerLeft{false};

} // namespace

void markReaderGone()
{
    readerLeft = true;
    interruption::stopQuietly();
}

void write(const char* data, std::size_t size)
{
    if (size == 0 || writeFailed || readerLeft)
        return;
    const int error = writeWhole(STDOUT_FILENO, data, size);
    if (error == 0)
        return;
    if (error == EPIPE) {
        markReaderGone();
        return;
    }
    // Of several threads failing at once, only the one that flips the flag prints the message.
    if (!writeFailed.exchange(true))
        TerminalProgress::writeLine(QStringLiteral("vantrel-batch: ")
                                    + messages::batch::cannotWriteStandardOutput(messages::cause(error)));
}

void writeLine(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    write(bytes.constData(), std::size_t(bytes.size()));
}

bool failed() { return writeFailed; }

bool readerGone()
{
    if (readerLeft)
        return true;
    // A pipe whose reading end is closed reports an error on its writing end.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    // The zero timeout makes this a check without waiting; it leaves readerLeft unset.
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

void endIfReaderGone()
{
    if (!readerLeft)
        return;
    // main() ignores SIGPIPE, so without the default action restored the raise would do nothing.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

} // namespace vantrel::standardOutput
