#include "Interruption.h"

#include <atomic>
#include <csignal>

namespace vantrel::interruption {

namespace {

std::atomic<bool> stopAsked{false};
std::atomic<bool> quietStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onInterrupt(int) { stopAsked.store(true); }

} // namespace

void catchInterrupt()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the next Ctrl+C is the system's
    ::sigaction(SIGINT, &action, nullptr);
}

bool requested() { return stopAsked.load() || quietStop.load(); }

bool interrupted() { return stopAsked.load(); }

void stopQuietly() { quietStop.store(true); }

} // namespace vantrel::interruption
