#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace vantrel {

// Thrown out of work that was asked to stop where stopping loses nothing.
struct WorkCancelled {};

// How far a piece of long work has come, and whether the user asked it to
// stop: written by the thread doing the work (and the threads it shares it
// out to), read by the window's thread to show it. Plain atomics, so that
// reading never holds the work up.
class WorkProgress {
public:
    // The amount the work will have done at its end, in its own units
    // (bytes read or written, rows passed over).
    void setTotal(std::int64_t total) { total_.store(std::max<std::int64_t>(total, 1), std::memory_order_relaxed); }
    void advance(std::int64_t amount) { done_.fetch_add(amount, std::memory_order_relaxed); }
    // The part done, 0 to 100.
    int percent() const
    {
        const std::int64_t total = total_.load(std::memory_order_relaxed);
        const std::int64_t done = std::min(done_.load(std::memory_order_relaxed), total);
        return int(done * 100 / total);
    }

    // What the work is doing now, in its owner's numbering; the done part
    // starts again from nothing.
    void setStage(int stage, std::int64_t total)
    {
        done_.store(0, std::memory_order_relaxed);
        setTotal(total);
        stage_.store(stage, std::memory_order_relaxed);
    }
    int stage() const { return stage_.load(std::memory_order_relaxed); }

    // Whether a stop may be asked now (reading a picture in, saving), or
    // the work goes to its end (a pass: stopping half-way would lose it).
    void setCancellable(bool cancellable) { cancellable_.store(cancellable, std::memory_order_relaxed); }
    bool cancellable() const { return cancellable_.load(std::memory_order_relaxed); }

    // Asked from the window's thread; the work stops at its next check.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelAsked() const { return cancelled_.load(std::memory_order_relaxed); }
    // Called by the work where it can stop and leave nothing behind.
    void stopIfAsked() const
    {
        if (cancelAsked())
            throw WorkCancelled{};
    }

private:
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{1};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> cancellable_{false};
    std::atomic<int> stage_{0};
};

} // namespace vantrel
