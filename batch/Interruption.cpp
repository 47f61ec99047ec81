/*
 * A detached thread waits for the stop signals and turns the first one of a run into a flag, which
 * the work polls through requested(). A stop, by signal or quiet, also cancels the registered
 * progress objects that are still reading. A second signal, or one before runBegins(), removes the
 * held folders and ends the process from that same thread. The progress objects and the folders
 * each have a mutex of their own.
 */
#include "Interruption.h"

#include "WorkRunner.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace vantrel::interruption {

namespace {

std::atomic<int> stopSignal{0};
std::atomic<bool> quietStop{false};
std::atomic<bool> running{false};

// Never destroyed: a signal may come while the program's statics go.
std::mutex& foldersMutex = *new std::mutex;
// A multiset, so a path held twice stays held until it is released twice.
std::multiset<std::string>& heldFolders = *new std::multiset<std::string>;

std::mutex& cancellingMutex = *new std::mutex;
std::set<WorkProgress*>& cancelling = *new std::set<WorkProgress*>;

void cancelWhatMay()
{
    // Held through the cancelling, so that no Cancelling can finish its destructor while its
    // progress is still used here.
    const std::lock_guard lock(cancellingMutex);
    for (WorkProgress* progress : cancelling)
        if (progress->cancellable() && progress->stage() == int(WorkStage::Reading))
            progress->cancel();
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Removes the working folders and ends the program by `signal`, as it
// would have ended had nothing caught it. The folders stay held meanwhile,
// so that no job lets one go (or takes another) half-way.
[[noreturn]] void endAtOnce(int signal)
{
    const std::lock_guard lock(foldersMutex);
    for (const std::string& folder : heldFolders) {
        // A job may make a file in it meanwhile: a few tries.
        std::error_code error;
        for (int attempt = 0; attempt < 3 && std::filesystem::exists(folder, error); ++attempt)
            std::filesystem::remove_all(folder, error);
    }
    // The signal is blocked in this thread too, so it needs both its default action and unblocking
    // before raise() can end the process.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

void watch()
{
    const sigset_t set = stopSignals();
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0)
            continue;
        int none = 0;
        // The first SIGINT (2) of a run swaps 0 for 2 and goes on to cancel; the next finds 2, the
        // exchange fails and the program ends.
        if (!running.load() || !stopSignal.compare_exchange_strong(none, signal))
            endAtOnce(signal);
        cancelWhatMay();
    }
}

} // namespace

void catchStopSignals()
{
    // New threads inherit this mask, so it is set before the watcher is made.
    const sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch).detach();
}

void runBegins() { running.store(true); }

bool requested() { return stopSignal.load() != 0 || quietStop.load(); }

bool interrupted() { return stopSignal.load() != 0; }

int statusAfterSignal() { return 128 + stopSignal.load(); }

void stopQuietly()
{
    quietStop.store(true);
    cancelWhatMay();
}

Cancelling::Cancelling(WorkProgress& progress) : progress_(progress)
{
    const std::lock_guard lock(cancellingMutex);
    cancelling.insert(&progress_);
    // A stop asked before the insert is seen here; a later one finds the entry in the set.
    if (requested() && progress_.cancellable() && progress_.stage() == int(WorkStage::Reading))
        progress_.cancel();
}

Cancelling::~Cancelling()
{
    const std::lock_guard lock(cancellingMutex);
    cancelling.erase(&progress_);
}

void holdWorkingFolder(const std::string& path)
{
    const std::lock_guard lock(foldersMutex);
    heldFolders.insert(path);
}

void releaseWorkingFolder(const std::string& path)
{
    const std::lock_guard lock(foldersMutex);
    if (const auto found = heldFolders.find(path); found != heldFolders.end())
        heldFolders.erase(found);
}

} // namespace vantrel::interruption
