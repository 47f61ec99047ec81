/*
 * Keeps a set of pixel indexes in one of two forms, where an empty bits_ means that runs_ holds
 * the set. Adding a run that does not touch the last one may turn the runs into a bitmap, and
 * nothing here turns them back. The two factories check stored data and count size_ anew before
 * they hand out a set.
 */
#include "PixelSet.h"

#include <bit>

namespace vantrel {

void PixelSet::addNewRun(std::int64_t start, std::int64_t length)
{
    runs_.push_back({std::uint32_t(start), std::uint32_t(length)});
    // Past the size of a bitmap, one bit a pixel is the smaller form.
    const std::size_t bitmapWords = std::size_t((pixelCount_ + 63) / 64);
    // A Run takes 8 bytes, as a word does, so 640 pixels (10 words) stay as runs up to the tenth,
    // and the eleventh brings the switch.
    if (runs_.size() * sizeof(Run) <= bitmapWords * sizeof(std::uint64_t))
        return;
    // The bits are made before the runs go, so that an allocation that
    // fails leaves the set whole.
    std::vector<std::uint64_t> bits(bitmapWords, 0);
    bits_.swap(bits);
    // size_ stays as it is here, since addRun counts the new run after this returns.
    for (const Run& run : runs_)
        addBits(run.start, run.length);
    std::vector<Run>().swap(runs_);
}

void PixelSet::addBits(std::int64_t start, std::int64_t length)
{
    for (std::int64_t i = start, end = start + length; i < end;) {
        const std::int64_t word = i / 64;
        const int from = int(i % 64);
        const int count = int(std::min<std::int64_t>(64 - from, end - i));
        // A shift by 64 is undefined, hence the separate full word. Start 60, length 10 sets bits
        // 60 to 63, then bits 0 to 5 of the next word.
        const std::uint64_t mask = count == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << from;
        bits_[std::size_t(word)] |= mask;
        i += count;
    }
}

std::pair<std::int64_t, std::int64_t> PixelSet::span() const
{
    if (size_ == 0)
        return {0, 0};
    if (bits_.empty())
        return {runs_.front().start, runs_.back().end()};
    // Both searches end because a non-zero size_ means some word has a bit set.
    std::size_t first = 0, last = bits_.size() - 1;
    while (bits_[first] == 0)
        ++first;
    while (bits_[last] == 0)
        --last;
    return {std::int64_t(first) * 64 + __builtin_ctzll(bits_[first]),
            std::int64_t(last) * 64 + 64 - __builtin_clzll(bits_[last])};
}

std::optional<PixelSet> PixelSet::fromRuns(std::int64_t pixelCount, std::vector<Run> runs)
{
    PixelSet set(pixelCount);
    std::int64_t end = 0;
    for (const Run& run : runs) {
        // Runs that touch (start equal to the last end) pass.
        if (run.length == 0 || run.start < end || run.end() > pixelCount)
            return std::nullopt;
        end = run.end();
        set.size_ += run.length;
    }
    set.runs_ = std::move(runs);
    return set;
}

std::optional<PixelSet> PixelSet::fromWords(std::int64_t pixelCount, std::vector<std::uint64_t> words)
{
    if (pixelCount < 0 || words.size() != std::size_t((pixelCount + 63) / 64) || words.empty())
        return std::nullopt;
    // For 70 pixels, bits 6 and up of the second word must be clear.
    if (const int used = int(pixelCount % 64); used != 0 && (words.back() >> used) != 0)
        return std::nullopt;
    PixelSet set(pixelCount);
    for (const std::uint64_t word : words)
        set.size_ += std::popcount(word);
    set.bits_ = std::move(words);
    return set;
}

} // namespace vantrel
