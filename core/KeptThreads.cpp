/*
 * Shares out numbered work: run() publishes a Run on its own stack under mutex_, the caller and
 * the woken threads draw indices from its atomic counter, and each adds its total under mutex_
 * until the caller sees all shares ended.
 */
#include "KeptThreads.h"

namespace vantrel {

KeptThreads::KeptThreads(unsigned threads)
{
    try {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { serve(); });
    } catch (...) {
        // No more threads to be had: the ones started share the work.
    }
}

KeptThreads::~KeptThreads()
{
    {
        // Under the lock, so that a thread about to sleep cannot miss the change.
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

unsigned KeptThreads::Run::takeAll()
{
    unsigned taken = 0;
    // With count 3, draws 0 to 2 run a share; a draw of 3 or more stops the loop.
    for (unsigned i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count; ++taken)
        share(i);
    return taken;
}

void KeptThreads::run(unsigned count, const std::function<void(unsigned)>& share)
{
    if (count == 0)
        return;
    // Held until the run ends, so a share must not call run() on this object.
    const std::lock_guard turn(turn_);
    Run run{share, count};
    {
        const std::lock_guard lock(mutex_);
        run_ = &run;
        ++generation_;
    }
    if (count > 1)
        wake_.notify_all();
    const unsigned mine = run.takeAll();
    std::unique_lock lock(mutex_);
    run.ended += mine;
    // A kept thread that joined the run may still hold it.
    ended_.wait(lock, [&] { return run.ended == count && helping_ == 0; });
    run_ = nullptr;
}

void KeptThreads::serve()
{
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
        if (ending_)
            return;
        seen = generation_;
        Run* const run = run_;
        if (!run)
            continue; // woken for a run that has ended
        // Counted before unlocking, so that run() cannot return and destroy the Run while it is in
        // use here.
        ++helping_;
        lock.unlock();
        const unsigned mine = run->takeAll();
        lock.lock();
        run->ended += mine;
        --helping_;
        if (run->ended == run->count && helping_ == 0)
            ended_.notify_all();
    }
}

} // namespace vantrel
