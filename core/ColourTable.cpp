#include "ColourTable.h"

#include "PixelWalk.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

bool isEmptyEntry(const EditorState& s, int i) { return s.RedTab[i] == EmptyMark; }

bool samePixel(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The first pixel at or after `from` (at least 1) whose bytes differ from
// the pixel before it, or `pixels` when the rest of the row repeats. A
// pixel differs from its predecessor exactly when one of its bytes differs
// from the byte three before it, so the search compares the row with
// itself shifted by one pixel, a vector of bytes at a time.
std::int32_t nextChange(const std::uint8_t* row, std::int32_t from, std::int32_t pixels)
{
    std::int64_t at = std::int64_t(from) * kPixelBytes;
    const std::int64_t end = std::int64_t(pixels) * kPixelBytes;
#ifdef __SSE2__
    constexpr int kVector = 16;
    constexpr unsigned kAllSame = 0xFFFF;
    for (; at + kVector <= end; at += kVector) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at - kPixelBytes));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        if (same != kAllSame)
            return std::int32_t((at + __builtin_ctz(~same)) / kPixelBytes);
    }
#endif
    for (; at < end; ++at) {
        if (row[at] != row[at - kPixelBytes])
            return std::int32_t(at / kPixelBytes);
    }
    return pixels;
}

} // namespace

void resetTable(EditorState& s)
{
    for (int i = 0; i < kTableSize; ++i) {
        if (!isEmptyEntry(s, i))
            s.Listed.erase(entryColour(s, i));
        s.RedTab[i] = EmptyMark;
        s.GreenTab[i] = EmptyMark;
        s.BlueTab[i] = EmptyMark;
    }
}

ColourValue entryColour(const EditorState& s, int i)
{
    return makeColour(std::uint8_t(s.RedTab[i]), std::uint8_t(s.GreenTab[i]), std::uint8_t(s.BlueTab[i]));
}

void findOrAdd(EditorState& s)
{
    const ColourValue colour = makeColour(s.PixR, s.PixG, s.PixB);
    if (s.Listed.contains(colour))
        return;
    // Entries fill from 0 upward, so the first empty one is ColorCount.
    const int slot = s.ColorCount;
    if (slot >= kTableSize || !isEmptyEntry(s, slot))
        return;
    ++s.ColorCount;
    s.RedTab[slot] = s.PixR;
    s.GreenTab[slot] = s.PixG;
    s.BlueTab[slot] = s.PixB;
    s.Listed.insert(colour);
}

void scanPass(const BitmapFile& file, EditorState& s)
{
    if (s.ColorCount >= kTableSize)
        return;
    // Neighbouring pixels mostly share a colour: only a pixel that differs
    // from the one before it along the walk can add a colour, and runs of
    // repeats are skipped a vector at a time.
    const std::uint8_t* previous = nullptr; // the last pixel walked
    walkMappedRows(file, s, [&](const std::uint8_t* row, std::int32_t rowBytes) {
        const std::int32_t pixels = rowBytes / kPixelBytes;
        std::int32_t x = previous && samePixel(row, previous) ? nextChange(row, 1, pixels) : 0;
        for (; x < pixels; x = nextChange(row, x + 1, pixels)) {
            const std::uint8_t* pixel = row + std::int64_t(x) * kPixelBytes;
            s.PixB = pixel[0];
            s.PixG = pixel[1];
            s.PixR = pixel[2];
            findOrAdd(s);
            if (s.ColorCount >= kTableSize)
                return false;
        }
        previous = row + std::int64_t(pixels - 1) * kPixelBytes;
        return true;
    });
}

} // namespace vantrel
