#pragma once

// Writing pixels into canonical rows: 3 bytes each, blue, green, red. A
// colour is held as one 32-bit word, blue in the low byte, so that a pixel
// can be stored with one 4-byte write whose last byte the next pixel
// overwrites; only the last pixel of a row is stored with 3 bytes, so that
// the row's fill (or the memory after the last row) is never touched.

#include <bit>
#include <cstdint>
#include <cstring>

namespace vantrel {

static_assert(std::endian::native == std::endian::little, "colours are stored as little-endian words");

constexpr std::uint32_t bgrColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return std::uint32_t(blue) | std::uint32_t(green) << 8 | std::uint32_t(red) << 16;
}

// Stores the pixel and the byte after it (which the next pixel overwrites).
inline void storeWide(std::uint8_t* at, std::uint32_t colour) { std::memcpy(at, &colour, 4); }

// Stores the pixel alone.
inline void storeExact(std::uint8_t* at, std::uint32_t colour)
{
    at[0] = std::uint8_t(colour);
    at[1] = std::uint8_t(colour >> 8);
    at[2] = std::uint8_t(colour >> 16);
}

// Stores four pixels, 12 bytes, with two writes. Only the colour bytes of
// each word are used.
inline void storeFour(std::uint8_t* at, std::uint32_t c0, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3)
{
    const std::uint64_t low = std::uint64_t(c0 & 0xffffff) | std::uint64_t(c1 & 0xffffff) << 24 | std::uint64_t(c2) << 48;
    const std::uint32_t high = (c2 >> 16 & 0xff) | (c3 & 0xffffff) << 8;
    std::memcpy(at, &low, 8);
    std::memcpy(at + 8, &high, 4);
}

// Stores `count` pixels from `at`, the k-th of colour colourAt(k), which is
// called once for each k in increasing order. When `endsRow` is false the
// byte after the last pixel may be written too: it is the next pixel's,
// which a later call stores.
template <typename ColourAt>
inline void storePixels(std::uint8_t* at, std::int64_t count, bool endsRow, ColourAt&& colourAt)
{
    std::int64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const std::uint32_t c0 = colourAt(k);
        const std::uint32_t c1 = colourAt(k + 1);
        const std::uint32_t c2 = colourAt(k + 2);
        const std::uint32_t c3 = colourAt(k + 3);
        storeFour(at + 3 * k, c0, c1, c2, c3);
    }
    if (k == count)
        return;
    const std::int64_t last = count - 1;
    for (; k < last; ++k)
        storeWide(at + 3 * k, colourAt(k));
    if (endsRow)
        storeExact(at + 3 * last, colourAt(last));
    else
        storeWide(at + 3 * last, colourAt(last));
}

// Stores `count` pixels of one colour from `at`, as storePixels does: eight
// pixels at a time, as three 64-bit words of the colour repeated.
inline void fillPixels(std::uint8_t* at, std::int64_t count, std::uint32_t colour, bool endsRow)
{
    const std::uint64_t c = colour & 0xffffff;
    const std::uint64_t words[3] = {c | c << 24 | c << 48, c >> 16 | c << 8 | c << 32 | c << 56, c >> 8 | c << 16 | c << 40};
    std::int64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        std::memcpy(at + 3 * k, &words[0], 8);
        std::memcpy(at + 3 * k + 8, &words[1], 8);
        std::memcpy(at + 3 * k + 16, &words[2], 8);
    }
    storePixels(at + 3 * k, count - k, endsRow, [colour](std::int64_t) { return colour; });
}

} // namespace vantrel
