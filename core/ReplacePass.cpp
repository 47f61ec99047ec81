#include "ReplacePass.h"

#include "PixelChunk.h"
#include "PixelWalk.h"

#include <bit>

namespace vantrel {

namespace {

using chunk::kPixelBytes;

// Replaces in one row; `first` is the index of its first pixel for the
// record, which takes each run of rewritten pixels as it is found. When
// `countTo`, `alreadyTo` goes up by the pixels that had `to` already.
template <bool countTo, typename Record>
std::int64_t replaceInRow(std::uint8_t* row, std::int32_t rowBytes, Bgr from, Bgr to, std::int64_t first,
                          Record&& record, std::int64_t& alreadyTo)
{
    std::int64_t count = 0;
    std::int64_t at = 0;
#ifdef __SSE2__
    const chunk::Chunk fromChunk = chunk::Chunk::filledWith(from), toChunk = chunk::Chunk::filledWith(to);
    for (; at + chunk::kBytes <= rowBytes; at += chunk::kBytes) {
        const chunk::Chunk pixels = chunk::Chunk::load(row + at);
        if constexpr (countTo)
            alreadyTo += std::popcount(pixels.pixelsOf(toChunk));
        const std::uint64_t matches = pixels.pixelsOf(fromChunk);
        if (matches == 0)
            continue;
        const std::int64_t pixel = first + at / kPixelBytes;
        // Each run is recorded before it is written: a record that cannot
        // grow (out of memory) leaves no rewritten pixel unrecorded.
        if (matches == chunk::kPixelStarts) {
            record(pixel, chunk::kPixels);
            toChunk.store(row + at);
            count += chunk::kPixels;
            continue;
        }
        for (std::uint64_t m = matches; m != 0; m &= m - 1) {
            const int byte = __builtin_ctzll(m);
            record(pixel + byte / kPixelBytes, 1);
            to.putAt(row + at + byte);
            ++count;
        }
    }
#endif
    for (; at < rowBytes; at += kPixelBytes) {
        if constexpr (countTo)
            alreadyTo += to.isAt(row + at);
        if (from.isAt(row + at)) {
            record(first + at / kPixelBytes, 1);
            to.putAt(row + at);
            ++count;
        }
    }
    return count;
}

// Paints `count` neighbouring pixels from `pixel`.
void paintRun(std::uint8_t* pixel, std::int64_t count, Bgr colour)
{
    std::int64_t done = 0;
#ifdef __SSE2__
    const chunk::Chunk filled = chunk::Chunk::filledWith(colour);
    for (; done + chunk::kPixels <= count; done += chunk::kPixels)
        filled.store(pixel + done * kPixelBytes);
#endif
    for (; done < count; ++done)
        colour.putAt(pixel + done * kPixelBytes);
}

} // namespace

std::int64_t replacePass(MappedFile& file, const Geometry& g, Bgr from, Bgr to, PixelSet* rewritten,
                         std::int64_t* alreadyTo)
{
    std::int64_t count = 0, already = 0;
    std::int64_t first = 0;
    const std::int64_t width = g.width();
    const auto record = [&](std::int64_t start, std::int64_t n) {
        if (rewritten)
            rewritten->addRun(start, n);
    };
    walkRows(file, g, [&](std::uint8_t* row, std::int32_t rowBytes) {
        count += alreadyTo ? replaceInRow<true>(row, rowBytes, from, to, first, record, already)
                           : replaceInRow<false>(row, rowBytes, from, to, first, record, already);
        first += width;
    });
    if (alreadyTo)
        *alreadyTo = already;
    return count;
}

void paintPass(MappedFile& file, const Geometry& g, const PixelSet& pixels, Bgr colour)
{
    if (!g.hasPixels())
        return;
    const std::int64_t width = g.width();
    pixels.forEachRun([&](std::int64_t start, std::int64_t length) {
        // A run of indexes may go on from one row into the next.
        for (std::int64_t i = start, end = start + length; i < end;) {
            const std::int64_t row = i / width, column = i % width;
            const std::int64_t count = std::min(end - i, width - column);
            paintRun(g.row(file, row) + column * kPixelBytes, count, colour);
            i += count;
        }
    });
}

} // namespace vantrel
