#pragma once

#include <thread>
#include <vector>

namespace vantrel {

// Runs share(0), ..., share(count - 1) at once, each on a thread of its
// own, and returns once every one has ended. Share 0 runs on this thread,
// and so does every share whose thread the system will not start (it has
// no more to give): the work is then slower, never cut short. `share` must
// not throw.
template <typename Share>
void runShares(unsigned count, const Share& share)
{
    std::vector<std::thread> others;
    unsigned started = 1;
    try {
        others.reserve(count > 1 ? count - 1 : 0);
        for (; started < count; ++started)
            others.emplace_back(share, started);
    } catch (...) {
        // No more threads to be had: the rest run here.
    }
    for (unsigned i = started; i < count; ++i)
        share(i);
    if (count > 0)
        share(0);
    for (std::thread& t : others)
        t.join();
}

} // namespace vantrel
