#include "History.h"

#include <algorithm>
#include <unistd.h>

namespace vantrel {

std::int64_t History::defaultMemoryCap()
{
    constexpr std::int64_t kMost = std::int64_t(512) << 20;
    // sysconf() gives -1 when it cannot tell, hence the fallback. With 1 GiB of memory the cap is
    // 256 MiB.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMost;
    return std::min(kMost, std::int64_t(pages) * pageSize / 4);
}

void History::clear()
{
    // nextSerial_ is left alone, so numbers already given out are not used again.
    steps_.clear();
    done_ = 0;
    dropped_ = 0;
    bytes_ = 0;
    clean_ = 0;
}

void History::push(std::unique_ptr<Edit> step)
{
    while (steps_.size() > done_) {
        bytes_ -= steps_.back()->bytes();
        steps_.pop_back();
    }
    if (clean_ && *clean_ > position())
        clean_.reset(); // the saved state was among the steps just dropped
    bytes_ += step->bytes();
    steps_.push_back(std::move(step));
    ++done_;
    // The newest step stays even on its own past the cap.
    while (bytes_ > cap_ && steps_.size() > 1) {
        bytes_ -= steps_.front()->bytes();
        steps_.pop_front();
        --done_;
        ++dropped_;
        if (clean_ && *clean_ < dropped_)
            clean_.reset();
    }
}

} // namespace vantrel
