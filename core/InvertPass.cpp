#include "InvertPass.h"

#include "PixelChunk.h"
#include "RowShares.h"

namespace vantrel {

namespace {

using chunk::kPixelBytes;

// One pixel: a grey one inverted, then its bytes written back reversed.
void invertPixel(std::uint8_t* pixel)
{
    std::uint8_t b = pixel[0], g = pixel[1], r = pixel[2];
    if (b == g && g == r) {
        b = 255 - b;
        g = 255 - g;
        r = 255 - r;
    }
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
}

#ifdef __SSE2__
using chunk::kVectorBytes;
constexpr int kChunkBytes = chunk::kBytes;
constexpr int kChunkParts = chunk::kParts;

// Byte i of the result is byte i + n of the 32 bytes `here` then `next`.
template <int n>
__m128i bytesAfter(__m128i here, __m128i next)
{
    return _mm_or_si128(_mm_srli_si128(here, n), _mm_slli_si128(next, kVectorBytes - n));
}
// Byte i of the result is byte i - n of the 32 bytes `previous` then `here`.
template <int n>
__m128i bytesBefore(__m128i previous, __m128i here)
{
    return _mm_or_si128(_mm_slli_si128(here, n), _mm_srli_si128(previous, kVectorBytes - n));
}

// For each vector of a chunk, the bytes that are a pixel's blue, green or
// red byte: byte i of the chunk is byte i % 3 of its pixel.
struct ByteRoles {
    __m128i blue[kChunkParts], green[kChunkParts], red[kChunkParts];
};

ByteRoles byteRoles()
{
    alignas(kVectorBytes) std::uint8_t masks[kPixelBytes][kChunkBytes];
    for (int role = 0; role < kPixelBytes; ++role)
        for (int i = 0; i < kChunkBytes; ++i)
            masks[role][i] = i % kPixelBytes == role ? 0xFF : 0x00;
    ByteRoles roles;
    for (int part = 0; part < kChunkParts; ++part) {
        roles.blue[part] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0]) + part);
        roles.green[part] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1]) + part);
        roles.red[part] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[2]) + part);
    }
    return roles;
}

// The same as invertPixel on each of the chunk's sixteen pixels. Each blue
// byte takes the red byte two after it, each red byte the blue two before
// it; a grey pixel (its blue equal to the green and the red after it) then
// has all three bytes flipped, which inverts it, the reversal changing
// nothing in a grey pixel.
void invertChunk(std::uint8_t* at, const ByteRoles& roles)
{
    auto* parts = reinterpret_cast<__m128i*>(at);
    const __m128i zero = _mm_setzero_si128();
    __m128i in[kChunkParts + 2] = {zero, _mm_loadu_si128(parts), _mm_loadu_si128(parts + 1),
                                   _mm_loadu_si128(parts + 2), zero};
    __m128i greyBefore = zero;
    for (int part = 0; part < kChunkParts; ++part) {
        const __m128i here = in[part + 1];
        const __m128i next1 = bytesAfter<1>(here, in[part + 2]);
        const __m128i next2 = bytesAfter<2>(here, in[part + 2]);
        const __m128i previous2 = bytesBefore<2>(in[part], here);
        const __m128i reversed = _mm_or_si128(_mm_or_si128(_mm_and_si128(next2, roles.blue[part]),
                                                           _mm_and_si128(here, roles.green[part])),
                                              _mm_and_si128(previous2, roles.red[part]));
        const __m128i grey = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(here, next1), _mm_cmpeq_epi8(here, next2)), roles.blue[part]);
        // Spread each grey pixel's mark from its blue byte to the two after.
        const __m128i flip = _mm_or_si128(grey, _mm_or_si128(bytesBefore<1>(greyBefore, grey),
                                                             bytesBefore<2>(greyBefore, grey)));
        _mm_storeu_si128(parts + part, _mm_xor_si128(reversed, flip));
        greyBefore = grey;
    }
}
#endif

void invertRow(std::uint8_t* row, std::int32_t rowBytes)
{
    std::int64_t at = 0;
#ifdef __SSE2__
    static const ByteRoles roles = byteRoles();
    for (; at + kChunkBytes <= rowBytes; at += kChunkBytes)
        invertChunk(row + at, roles);
#endif
    for (; at < rowBytes; at += kPixelBytes)
        invertPixel(row + at);
}

} // namespace

void invertPass(MappedFile& file, const Geometry& g)
{
    if (!g.hasPixels())
        return;
    // Each pixel on its own: the rows are shared out between threads.
    inRowShares(file, 0, g.ImgHeight, rowShares(g, g.ImgHeight), [&](unsigned, std::int32_t from, std::int32_t to) {
        for (std::int32_t r = from; r < to; ++r)
            invertRow(g.row(file, r), g.RowBytes);
    });
}

} // namespace vantrel
