#include "PixelSet.h"

namespace vantrel {

void PixelSet::addNewRun(std::int64_t start, std::int64_t length)
{
    runs_.push_back({std::uint32_t(start), std::uint32_t(length)});
    // Past the size of a bitmap, one bit a pixel is the smaller form.
    const std::size_t bitmapWords = std::size_t((pixelCount_ + 63) / 64);
    if (runs_.size() * sizeof(Run) <= bitmapWords * sizeof(std::uint64_t))
        return;
    const std::vector<Run> runs = std::move(runs_);
    runs_ = {};
    bits_.assign(bitmapWords, 0);
    for (const Run& run : runs)
        addBits(run.start, run.length);
}

void PixelSet::addBits(std::int64_t start, std::int64_t length)
{
    for (std::int64_t i = start, end = start + length; i < end;) {
        const std::int64_t word = i / 64;
        const int from = int(i % 64);
        const int count = int(std::min<std::int64_t>(64 - from, end - i));
        const std::uint64_t mask = count == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << from;
        bits_[std::size_t(word)] |= mask;
        i += count;
    }
}

} // namespace vantrel
