#pragma once

#include "WorkProgress.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel {

// Everything the tool writes to stderr while it works, and, when stderr is
// a terminal, one progress line (files done of all, MiB/s, and how far the
// work on a watched file has come) rewritten in place ten times a second
// once there are several files, a watched one, or work of more than a second, and
// cleared at the end. A message clears the line, is written, and the line
// comes back under it.
class TerminalProgress {
public:
    TerminalProgress(std::int64_t files, bool onTerminal);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void fileDone(std::int64_t bytes);
    // The line also tells what the work on the file `name` is doing and
    // how far it is, read from `progress` (WorkStage), until unwatched.
    void watch(const QString& name, const WorkProgress& progress);
    void unwatch(const WorkProgress& progress);
    void message(const QString& text);
    // Runs write(), which writes to stdout or stderr, with the line out of
    // its way: on a terminal they share a screen.
    template <typename Write>
    void writing(Write&& write)
    {
        const std::lock_guard lock(mutex_);
        const bool wasShown = shown_;
        clearLocked();
        write();
        std::fflush(stdout);
        std::fflush(stderr);
        if (wasShown)
            drawLocked();
    }
    // A line on stderr, for use inside writing().
    static void writeLine(const QString& text);

private:
    void tick();
    void drawLocked();
    void clearLocked();

    const std::int64_t files_;
    const bool onTerminal_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    bool shown_ = false;
    std::int64_t done_ = 0;
    std::int64_t bytes_ = 0;
    struct Watched {
        QString name;
        const WorkProgress* progress;
    };
    std::vector<Watched> watched_;
    std::thread ticker_;
};

} // namespace vantrel
