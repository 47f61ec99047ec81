#include "ReplacePass.h"

#include "PixelWalk.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

struct Bgr {
    std::uint8_t b, g, r;
};

bool holds(const std::uint8_t* pixel, Bgr c) { return pixel[0] == c.b && pixel[1] == c.g && pixel[2] == c.r; }

void put(std::uint8_t* pixel, Bgr c)
{
    pixel[0] = c.b;
    pixel[1] = c.g;
    pixel[2] = c.r;
}

#ifdef __SSE2__
// Sixteen pixels fill three 16-byte vectors exactly, so a colour repeated
// over them is the same three vectors at every such step of a row.
constexpr int kVectorBytes = 16;
constexpr int kChunkPixels = kVectorBytes;
constexpr int kChunkBytes = kChunkPixels * kPixelBytes;
constexpr int kChunkParts = kChunkBytes / kVectorBytes;

// Bit i stands for byte i of a chunk; these are the first bytes of pixels.
constexpr std::uint64_t pixelStartBits()
{
    std::uint64_t bits = 0;
    for (int i = 0; i < kChunkBytes; i += kPixelBytes)
        bits |= std::uint64_t(1) << i;
    return bits;
}
constexpr std::uint64_t kPixelStarts = pixelStartBits();

struct Chunk {
    __m128i part[kChunkParts];

    static Chunk load(const std::uint8_t* at)
    {
        const auto* v = reinterpret_cast<const __m128i*>(at);
        Chunk chunk;
        for (int i = 0; i < kChunkParts; ++i)
            chunk.part[i] = _mm_loadu_si128(v + i);
        return chunk;
    }
    static Chunk filledWith(Bgr c)
    {
        std::array<std::uint8_t, kChunkBytes> bytes{};
        for (int i = 0; i < kChunkBytes; i += kPixelBytes)
            put(bytes.data() + i, c);
        return load(bytes.data());
    }
    void store(std::uint8_t* at) const
    {
        auto* v = reinterpret_cast<__m128i*>(at);
        for (int i = 0; i < kChunkParts; ++i)
            _mm_storeu_si128(v + i, part[i]);
    }
    // Bit i set where byte i equals byte i of `other`.
    std::uint64_t sameBytes(const Chunk& other) const
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < kChunkParts; ++i) {
            const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], other.part[i])));
            bits |= std::uint64_t(same) << (kVectorBytes * i);
        }
        return bits;
    }
};
#endif

void replaceInRow(std::uint8_t* row, std::int32_t rowBytes, Bgr from, Bgr to)
{
    std::int64_t at = 0;
#ifdef __SSE2__
    const Chunk fromChunk = Chunk::filledWith(from), toChunk = Chunk::filledWith(to);
    for (; at + kChunkBytes <= rowBytes; at += kChunkBytes) {
        const std::uint64_t same = Chunk::load(row + at).sameBytes(fromChunk);
        // A pixel matches where its byte and the two after it all match.
        const std::uint64_t matches = same & same >> 1 & same >> 2 & kPixelStarts;
        if (matches == kPixelStarts) {
            toChunk.store(row + at);
        } else {
            for (std::uint64_t m = matches; m != 0; m &= m - 1)
                put(row + at + __builtin_ctzll(m), to);
        }
    }
#endif
    for (; at < rowBytes; at += kPixelBytes) {
        if (holds(row + at, from))
            put(row + at, to);
    }
}

bool isByte(std::int16_t value) { return value >= 0 && value <= 255; }

} // namespace

void replacePass(BitmapFile& file, EditorState& s, int entry)
{
    const std::int16_t oldR = s.RedTab[entry], oldG = s.GreenTab[entry], oldB = s.BlueTab[entry];
    // An empty entry (EmptyMark) matches no pixel.
    if (!isByte(oldR) || !isByte(oldG) || !isByte(oldB))
        return;
    const Bgr from{std::uint8_t(oldB), std::uint8_t(oldG), std::uint8_t(oldR)};
    const Bgr to{s.NewB, s.NewG, s.NewR};
    walkMappedRows(file, s, [&](std::uint8_t* row, std::int32_t rowBytes) { replaceInRow(row, rowBytes, from, to); });
}

} // namespace vantrel
