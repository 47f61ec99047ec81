#include "TerminalProgress.h"

#include "Messages.h"

#include <cstdio>

namespace vantrel {

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);
constexpr auto kLongWork = std::chrono::seconds(1);
// Back to the line's start, and the line cleared.
constexpr char kClearLine[] = "\r\033[K";

} // namespace

TerminalProgress::TerminalProgress(std::int64_t files, bool onTerminal) : files_(files), onTerminal_(onTerminal)
{
    if (onTerminal_)
        ticker_ = std::thread([this] { tick(); });
}

TerminalProgress::~TerminalProgress()
{
    if (ticker_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        ticker_.join();
    }
    const std::lock_guard lock(mutex_);
    clearLocked();
}

void TerminalProgress::fileDone(std::int64_t bytes)
{
    const std::lock_guard lock(mutex_);
    ++done_;
    bytes_ += bytes;
}

void TerminalProgress::watch(const QString& name, const WorkProgress& progress)
{
    const std::lock_guard lock(mutex_);
    watched_.push_back({name, &progress});
    // Shown at once: a fast disk may finish the file before the next tick.
    if (onTerminal_)
        drawLocked();
}

void TerminalProgress::unwatch(const WorkProgress& progress)
{
    const std::lock_guard lock(mutex_);
    std::erase_if(watched_, [&](const Watched& w) { return w.progress == &progress; });
}

void TerminalProgress::message(const QString& text)
{
    writing([&] { writeLine(text); });
}

void TerminalProgress::writeLine(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

void TerminalProgress::tick()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kTick, [this] { return ending_; })) {
        if (files_ > 1 || !watched_.empty() || std::chrono::steady_clock::now() - start_ >= kLongWork)
            drawLocked();
    }
}

void TerminalProgress::drawLocked()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double mib = double(bytes_) / (1024.0 * 1024.0);
    QString text = messages::batch::progress(done_, files_, seconds > 0 ? mib / seconds : 0);
    // The file watched longest, which the others wait behind.
    if (!watched_.empty()) {
        const Watched& first = watched_.front();
        text += messages::batch::fileProgress(first.name, first.progress->stage(), first.progress->percent());
    }
    const QByteArray line = kClearLine + text.toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void TerminalProgress::clearLocked()
{
    if (!shown_)
        return;
    std::fputs(kClearLine, stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace vantrel
