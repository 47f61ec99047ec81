#pragma once

// Sixteen pixels fill three 16-byte vectors exactly: the unit in which the
// passes work through a row with SSE2 before a plain loop does the last
// few pixels. Every pixel lies inside one chunk, so a chunk is done
// without its neighbours.

#include "Bgr.h"

#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel::chunk {

constexpr int kPixelBytes = 3;
constexpr int kVectorBytes = 16;
constexpr int kPixels = kVectorBytes;
constexpr int kBytes = kPixels * kPixelBytes;
constexpr int kParts = kBytes / kVectorBytes;

// Bit i stands for byte i of a chunk; these are the first bytes of pixels.
constexpr std::uint64_t pixelStartBits()
{
    std::uint64_t bits = 0;
    for (int i = 0; i < kBytes; i += kPixelBytes)
        bits |= std::uint64_t(1) << i;
    return bits;
}
constexpr std::uint64_t kPixelStarts = pixelStartBits();

#ifdef __SSE2__
// The three vectors of one chunk.
struct Chunk {
    __m128i part[kParts];

    static Chunk load(const std::uint8_t* at)
    {
        const auto* v = reinterpret_cast<const __m128i*>(at);
        Chunk c;
        for (int i = 0; i < kParts; ++i)
            c.part[i] = _mm_loadu_si128(v + i);
        return c;
    }
    // Sixteen pixels of one colour.
    static Chunk filledWith(Bgr colour)
    {
        std::array<std::uint8_t, kBytes> bytes{};
        for (int i = 0; i < kBytes; i += kPixelBytes)
            colour.putAt(bytes.data() + i);
        return load(bytes.data());
    }
    void store(std::uint8_t* at) const
    {
        auto* v = reinterpret_cast<__m128i*>(at);
        for (int i = 0; i < kParts; ++i)
            _mm_storeu_si128(v + i, part[i]);
    }
    // Bit i set where byte i equals byte i of `other`.
    std::uint64_t sameBytes(const Chunk& other) const
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < kParts; ++i) {
            const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], other.part[i])));
            bits |= std::uint64_t(same) << (kVectorBytes * i);
        }
        return bits;
    }
    // Bit i set where byte i lies within `most` (each byte of it the same
    // bound) of byte i of `other`.
    std::uint64_t nearBytes(const Chunk& other, __m128i most) const
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < kParts; ++i) {
            const __m128i apart = _mm_or_si128(_mm_subs_epu8(part[i], other.part[i]), _mm_subs_epu8(other.part[i], part[i]));
            const __m128i within = _mm_cmpeq_epi8(_mm_subs_epu8(apart, most), _mm_setzero_si128());
            bits |= std::uint64_t(unsigned(_mm_movemask_epi8(within))) << (kVectorBytes * i);
        }
        return bits;
    }
    // Bit i set (i a multiple of 3) where each channel of pixel i / 3 lies
    // within `most` of the colour the chunk `colour` is filled with.
    std::uint64_t pixelsNear(const Chunk& colour, __m128i most) const
    {
        const std::uint64_t near = nearBytes(colour, most);
        return near & near >> 1 & near >> 2 & kPixelStarts;
    }
    // Bit i set (i a multiple of 3) where pixel i / 3 has the colour the
    // chunk `colour` is filled with.
    std::uint64_t pixelsOf(const Chunk& colour) const
    {
        const std::uint64_t same = sameBytes(colour);
        return same & same >> 1 & same >> 2 & kPixelStarts;
    }
};
#endif

} // namespace vantrel::chunk
