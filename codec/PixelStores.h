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

// Stores `count` pixels from `at`, the k-th of colour colourAt(k). When
// `endsRow` is false the byte after the last pixel is written too: it is
// the next pixel's, which a later call stores.
template <typename ColourAt>
inline void storePixels(std::uint8_t* at, std::int64_t count, bool endsRow, ColourAt&& colourAt)
{
    if (count <= 0)
        return;
    const std::int64_t last = count - 1;
    for (std::int64_t k = 0; k < last; ++k)
        storeWide(at + 3 * k, colourAt(k));
    if (endsRow)
        storeExact(at + 3 * last, colourAt(last));
    else
        storeWide(at + 3 * last, colourAt(last));
}

// Stores `count` pixels of one colour from `at`, as storePixels does.
inline void fillPixels(std::uint8_t* at, std::int64_t count, std::uint32_t colour, bool endsRow)
{
    storePixels(at, count, endsRow, [colour](std::int64_t) { return colour; });
}

} // namespace vantrel
