#include "MappingGuard.h"

#include "BitmapError.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace vantrel {

namespace {

// The one guarded region of this thread, if any.
struct Region {
    const std::uint8_t* begin = nullptr;
    std::size_t size = 0;
    sigjmp_buf back;
};
thread_local Region* active = nullptr;

struct sigaction previous {};

extern "C" void onBusError(int signal, siginfo_t* info, void* context)
{
    Region* region = active;
    const auto* at = static_cast<const std::uint8_t*>(info->si_addr);
    if (region && at >= region->begin && at < region->begin + region->size)
        siglongjmp(region->back, 1);
    // Not ours: whoever handled the signal before us does, or the default
    // action, once the faulting access runs again.
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        ::sigaction(SIGBUS, &previous, nullptr);
    }
}

void installHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGBUS, &action, &previous);
    });
}

} // namespace

namespace detail {

namespace {

// Puts the thread's outer region back on every way out of the guarded
// work: its end, the jump back from a fault, and an exception it throws
// (an allocation in a pass can fail), so that no later fault on this
// thread jumps into the dead frame of a finished guard.
class RegionScope {
public:
    explicit RegionScope(Region& region) : outer_(active) { active = &region; }
    ~RegionScope() { active = outer_; }
    RegionScope(const RegionScope&) = delete;
    RegionScope& operator=(const RegionScope&) = delete;

private:
    Region* const outer_;
};

} // namespace

bool runGuarded(const void* begin, std::size_t size, void (*fn)(void*), void* context)
{
    installHandler();
    Region region;
    region.begin = static_cast<const std::uint8_t*>(begin);
    region.size = size;
    // Made before the jump point, so that the jump back lands inside its
    // lifetime and skips no destructor of this frame.
    const RegionScope scope(region);
    if (sigsetjmp(region.back, 1) != 0)
        return false;
    fn(context);
    return true;
}

} // namespace detail

void throwCutShortWhileMapped(const MappedFile& file)
{
    throw BitmapError(BitmapError::Reason::CutShort, file.path(), "cut short by another program while in use");
}

} // namespace vantrel
