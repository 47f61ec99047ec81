#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel {

// A few threads kept waiting for work that is shared out often and
// briefly, such as the marks of each paint of a preview, where starting a
// thread for every share would cost more than the share. run() hands the
// shares to them and to the calling thread; runs from several threads
// take turns.
class KeptThreads {
public:
    explicit KeptThreads(unsigned threads);
    ~KeptThreads();
    KeptThreads(const KeptThreads&) = delete;
    KeptThreads& operator=(const KeptThreads&) = delete;

    // The kept threads and the caller.
    unsigned size() const { return unsigned(threads_.size()) + 1; }
    // Runs share(0), ..., share(count - 1), each once, on the kept threads
    // and this one, and returns once every one has ended. The caller takes
    // shares too, so that the run ends even with no kept thread free (or
    // none at all, as in a forked child). `share` must not throw.
    void run(unsigned count, const std::function<void(unsigned)>& share);

private:
    // One run's shares, taken one at a time by whichever thread is free.
    struct Run {
        const std::function<void(unsigned)>& share;
        const unsigned count;
        std::atomic<unsigned> next{0};
        unsigned ended = 0; // under mutex_
        unsigned takeAll();
    };
    void serve();

    std::mutex turn_;
    std::mutex mutex_;
    std::condition_variable wake_, ended_;
    Run* run_ = nullptr;            // the run under way, under mutex_
    std::uint64_t generation_ = 0;  // counts the runs, under mutex_
    unsigned helping_ = 0;          // kept threads in run_, under mutex_
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vantrel
