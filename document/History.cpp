/*
 * Keeps the applied edits oldest first, split by done_ into those to undo and those to redo. The
 * saved state is a position that counts dropped steps too, so dropping old ones leaves it valid. A
 * push first discards the redoable steps, then trims the oldest to the cap.
 */
#include "History.h"

#include <algorithm>
#include <unistd.h>

namespace vantrel {

std::int64_t History::defaultMemoryCap()
{
    constexpr std::int64_t kMost = std::int64_t(512) << 20;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMost;
    return std::min(kMost, std::int64_t(pages) * pageSize / 4);
}

void History::clear()
{
    steps_.clear();
    done_ = 0;
    dropped_ = 0;
    bytes_ = 0;
    clean_ = 0;
}

void History::push(std::unique_ptr<Edit> step)
{
    while (steps_.size() > done_) {
        bytes_ -= steps_.back().edit->bytes();
        steps_.pop_back();
    }
    // Must precede ++done_: saved after 4 steps and undone to 3, the new step would also reach
    // position 4 and pass for saved.
    if (clean_ && *clean_ > position())
        clean_.reset(); // the saved state was among the steps just dropped
    bytes_ += step->bytes();
    steps_.push_back({std::move(step), nextSerial_++});
    ++done_;
    // The newest step stays even on its own past the cap.
    while (bytes_ > cap_ && steps_.size() > 1) {
        bytes_ -= steps_.front().edit->bytes();
        steps_.pop_front();
        --done_;
        ++dropped_;
        if (clean_ && *clean_ < dropped_)
            clean_.reset();
    }
}

void History::restore(std::vector<Kept> steps, std::size_t done, std::optional<std::size_t> clean)
{
    clear();
    for (Kept& kept : steps) {
        bytes_ += kept.edit->bytes();
        // Later pushes number past every restored step, so no serial repeats.
        nextSerial_ = std::max(nextSerial_, kept.serial + 1);
        steps_.push_back(std::move(kept));
    }
    done_ = done;
    if (clean)
        clean_ = std::int64_t(*clean);
    else
        clean_.reset();
}

std::optional<std::size_t> History::cleanStep() const
{
    if (!clean_ || *clean_ < dropped_ || *clean_ - dropped_ > std::int64_t(steps_.size()))
        return std::nullopt;
    // Saved at position 5 with 3 steps dropped gives 2.
    return std::size_t(*clean_ - dropped_);
}

} // namespace vantrel
