#include "TerminalProgress.h"

#include "Messages.h"

#include <algorithm>

#include <cstdio>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace vantrel {

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);
constexpr auto kLongWork = std::chrono::seconds(1);
// Back to the line's start, and the line cleared.
constexpr char kClearLine[] = "\r\033[K";

// The columns a character takes on a terminal: none for a mark that sits
// on the one before it (Arabic vowel signs) or an invisible format
// character, two for a wide East Asian one.
int columnsOf(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
                      || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
                      || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int columnsOf(const QString& text)
{
    int columns = 0;
    for (const uint c : text.toUcs4())
        columns += columnsOf(c);
    return columns;
}

// `text` cut to `columns`, an ellipsis where it was cut: its start kept,
// or with `keepEnd` its end.
QString cutTo(const QString& text, int columns, bool keepEnd)
{
    if (columnsOf(text) <= columns)
        return text;
    if (columns <= 0)
        return QString();
    const QList<uint> all = text.toUcs4();
    std::vector<char32_t> kept;
    int used = 1; // the ellipsis
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char32_t c = all[keepEnd ? all.size() - 1 - i : i];
        if (used + columnsOf(c) > columns)
            break;
        used += columnsOf(c);
        kept.push_back(c);
    }
    if (keepEnd)
        std::reverse(kept.begin(), kept.end());
    const QString cut = QString::fromUcs4(kept.data(), qsizetype(kept.size()));
    return keepEnd ? QStringLiteral("…") + cut : cut + QStringLiteral("…");
}

// The width of the terminal on stderr, less the last column, where some
// terminals wrap already.
int lineColumns()
{
    winsize size {};
    constexpr int kUsual = 80;
    const int columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : kUsual;
    return columns - 1;
}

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
            // Released before join(), or the ticker could not wake to see ending_.
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        ticker_.join();
    }
    // Cleared only after the ticker has ended, so that nothing draws the line again.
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

// Takes no lock; message() called inside writing() would wait for itself.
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
    // One line, never wrapped (a wrapped line is not cleared, and leaves a
    // trail): the count first, then the file's part with as much of the
    // end of its name as there is room for, and what is done and how far.
    const int columns = lineColumns();
    text = cutTo(text, columns, false);
    // The file watched longest, which the others wait behind.
    if (!watched_.empty()) {
        const Watched& first = watched_.front();
        const auto part = [&](const QString& name) {
            return messages::batch::fileProgress(name, first.progress->stage(), first.progress->percent());
        };
        const int room = columns - columnsOf(text) - columnsOf(part(QString()));
        text += cutTo(part(cutTo(first.name, room, true)), columns - columnsOf(text), true);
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
