#pragma once

#include "Bgr.h"
#include "PixelChunk.h"
#include "PixelWalk.h"

#include <cstdint>

namespace vantrel {

namespace detail {

// The first pixel at or after `from` (at least 1) whose bytes differ from
// the pixel before it, or `pixels` when the rest of the row repeats. A
// pixel differs from its predecessor exactly when one of its bytes differs
// from the byte three before it, so the search compares the row with
// itself shifted by one pixel, a vector of bytes at a time.
inline std::int32_t nextChange(const std::uint8_t* row, std::int32_t from, std::int32_t pixels)
{
    std::int64_t at = std::int64_t(from) * chunk::kPixelBytes;
    const std::int64_t end = std::int64_t(pixels) * chunk::kPixelBytes;
#ifdef __SSE2__
    constexpr unsigned kAllSame = 0xFFFF;
    for (; at + chunk::kVectorBytes <= end; at += chunk::kVectorBytes) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at - chunk::kPixelBytes));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        if (same != kAllSame)
            return std::int32_t((at + __builtin_ctz(~same)) / chunk::kPixelBytes);
    }
#endif
    for (; at < end; ++at) {
        if (row[at] != row[at - chunk::kPixelBytes])
            return std::int32_t(at / chunk::kPixelBytes);
    }
    return pixels;
}

} // namespace detail

// The walk of the rows as runs of one colour: step(colour, length) once
// for each run of neighbouring pixels along the walk that share a colour, a
// run carrying on from the end of one row to the start of the next.
// Neighbouring pixels mostly share a colour, and a run is crossed a vector
// at a time. rowDone(row) is called after each row and may return false to
// stop the walk (the run under way is still reported).
template <typename RunStep, typename RowDone>
inline void walkColourRuns(const MappedFile& file, const Geometry& g, RunStep&& step, RowDone&& rowDone)
{
    if (!g.hasPixels())
        return;
    const std::int32_t pixels = g.width();
    Bgr run;
    std::int64_t length = 0;
    for (std::int32_t r = 0; r < g.ImgHeight; ++r) {
        const std::uint8_t* row = g.row(file, r);
        std::int32_t x = 0;
        while (x < pixels) {
            const std::int32_t end = detail::nextChange(row, x + 1, pixels);
            const Bgr here = Bgr::at(row + std::int64_t(x) * chunk::kPixelBytes);
            if (length != 0 && here == run) {
                length += end - x;
            } else {
                if (length != 0)
                    step(run, length);
                run = here;
                length = end - x;
            }
            x = end;
        }
        if (!rowDone(r))
            break;
    }
    step(run, length);
}

} // namespace vantrel
