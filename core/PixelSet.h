#pragma once

#include "RowSpan.h"

#include <cstdint>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// A set of pixels of a picture, by index along the walk (row by row in file
// order, left to right: index = row x width + column): what a replacement
// rewrote, kept so that it can be undone and done again. Pixels are added
// in increasing order. It is held as runs of neighbouring indexes while
// that is smaller, else as one bit a pixel.
class PixelSet {
public:
    explicit PixelSet(std::int64_t pixelCount) : pixelCount_(pixelCount) {}

    // Adds indexes start to start + length - 1; start lies after every
    // index added before.
    void addRun(std::int64_t start, std::int64_t length)
    {
        if (!bits_.empty() && length == 1) {
            // A pixel on its own, as noise has them: one bit.
            bits_[std::size_t(start >> 6)] |= std::uint64_t(1) << (start & 63);
            ++size_;
            return;
        }
        if (!bits_.empty())
            addBits(start, length);
        else if (!runs_.empty() && runs_.back().end() == start)
            runs_.back().length += std::uint32_t(length);
        else
            addNewRun(start, length);
        size_ += length;
    }

    std::int64_t size() const { return size_; }
    std::int64_t pixelCount() const { return pixelCount_; }
    // Memory the set holds, in bytes.
    std::int64_t bytes() const
    {
        return std::int64_t(runs_.capacity() * sizeof(Run) + bits_.capacity() * sizeof(std::uint64_t));
    }

    // The least index of the set and one past the greatest; [0, 0) when
    // it is empty.
    std::pair<std::int64_t, std::int64_t> span() const;

    // step(start, length) for each run of neighbouring indexes, in order.
    template <typename Step>
    void forEachRun(Step&& step) const;

    // Indexes fit 32 bits: a bitmap file holds at most 4 GiB, fewer than
    // 2^32 pixels of 3 bytes.
    struct Run {
        std::uint32_t start;
        std::uint32_t length;
        std::int64_t end() const { return std::int64_t(start) + length; }
    };

    // The set as it is held, for a file that keeps it: its runs, or, when
    // heldAsBits(), one bit a pixel (index i is bit i % 64 of word i / 64).
    bool heldAsBits() const { return !bits_.empty(); }
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<std::uint64_t>& words() const { return bits_; }
    // The set again from what runs() or words() gave; nothing when that
    // does not describe pixels of a picture of `pixelCount` (runs empty,
    // out of order, overlapping or past its end; the wrong number of words,
    // or bits past its end).
    static std::optional<PixelSet> fromRuns(std::int64_t pixelCount, std::vector<Run> runs);
    static std::optional<PixelSet> fromWords(std::int64_t pixelCount, std::vector<std::uint64_t> words);

private:
    void addNewRun(std::int64_t start, std::int64_t length);
    void addBits(std::int64_t start, std::int64_t length);

    std::int64_t pixelCount_;
    std::int64_t size_ = 0;
    std::vector<Run> runs_;
    std::vector<std::uint64_t> bits_;
};

template <typename Step>
void PixelSet::forEachRun(Step&& step) const
{
    if (bits_.empty()) {
        for (const Run& run : runs_)
            step(std::int64_t(run.start), std::int64_t(run.length));
        return;
    }
    // A run starts at a set bit after a clear one and ends at the next
    // clear bit; runs may cross words.
    std::int64_t start = -1;
    for (std::size_t w = 0; w < bits_.size(); ++w) {
        const std::uint64_t word = bits_[w];
        const std::int64_t base = std::int64_t(w) * 64;
        for (int from = 0; from < 64;) {
            const std::uint64_t ahead = ~std::uint64_t(0) << from;
            const std::uint64_t wanted = (start < 0 ? word : ~word) & ahead;
            if (wanted == 0)
                break;
            from = __builtin_ctzll(wanted);
            if (start < 0) {
                start = base + from;
            } else {
                step(start, base + from - start);
                start = -1;
            }
        }
    }
    if (start >= 0)
        step(start, pixelCount_ - start);
}

// The rows that hold the pixels of `set`, in a picture `width` pixels
// wide and `height` high.
inline RowSpan rowsOf(const PixelSet& set, std::int32_t width, std::int32_t height)
{
    const auto [first, end] = set.span();
    if (first >= end || width <= 0)
        return {};
    // Indexes run through the rows in file order, the bottom row first.
    return {height - 1 - std::int32_t((end - 1) / width), height - std::int32_t(first / width)};
}

} // namespace vantrel
