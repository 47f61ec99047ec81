#include "AlphaBitmapWriter.h"

#include "SizeLimits.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantrel {

namespace {

constexpr std::uint32_t kRed = 0x00ff0000, kGreen = 0x0000ff00, kBlue = 0x000000ff, kAlpha = 0xff000000;
constexpr std::size_t kPieceBytes = std::size_t(256) << 10;

void writeHeader(std::uint8_t* header, std::int32_t width, std::int32_t height, bmp::Resolution resolution)
{
    using namespace bmp;
    std::memset(header, 0, kAlphaBitmapHeaderSize);
    writeBitmapHeaders(header, kV5HeaderSize, width, height, 32, kBitFields, std::int64_t(4) * width * height,
                       resolution);
    std::uint8_t* info = header + kFileHeaderSize;
    put32(info + kRedMask, kRed);
    put32(info + kGreenMask, kGreen);
    put32(info + kBlueMask, kBlue);
    put32(info + kAlphaMask, kAlpha);
    put32(info + kColourSpaceType, kSrgbSpace);
    put32(info + kV5Intent, kIntentImages);
}

#if defined(__x86_64__)
bool canShuffleBytes() { return __builtin_cpu_supports("ssse3"); }

// Four pixels at a time with byte shuffles (SSSE3, checked before use):
// 12 bytes of blue, green, red spread to 16 with a gap after each pixel,
// which its alpha fills. Each load takes 16 bytes where 12 are used, so
// the last pixels, whose 4 bytes after them may lie past the rows, are
// left to the caller. Returns how many pixels it stored.
__attribute__((target("ssse3"))) std::int64_t interleaveFours(const std::uint8_t* bgr, const std::uint8_t* alpha,
                                                              std::uint8_t* out, std::int64_t count)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alphas = _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3);
    std::int64_t k = 0;
    for (; k + 6 <= count; k += 4) {
        const __m128i colours = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * k)), spread);
        std::int32_t four;
        std::memcpy(&four, alpha + k, 4);
        const __m128i a = _mm_shuffle_epi8(_mm_cvtsi32_si128(four), alphas);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_or_si128(colours, a));
    }
    return k;
}
#else
bool canShuffleBytes() { return false; }
std::int64_t interleaveFours(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::int64_t) { return 0; }
#endif

// `count` pixels of blue, green, red with their alpha, as 4 bytes each.
void interleave(const std::uint8_t* bgr, const std::uint8_t* alpha, std::uint8_t* out, std::int64_t count)
{
    static const bool shuffle = canShuffleBytes();
    const std::int64_t done = shuffle ? interleaveFours(bgr, alpha, out, count) : 0;
    bgr += 3 * done;
    alpha += done;
    out += 4 * done;
    count -= done;
    for (std::int64_t k = 0; k < count; ++k) {
        out[4 * k] = bgr[3 * k];
        out[4 * k + 1] = bgr[3 * k + 1];
        out[4 * k + 2] = bgr[3 * k + 2];
        out[4 * k + 3] = alpha[k];
    }
}

} // namespace

void writeAlphaBitmap(const CanonicalPixels& rows, const AlphaRows& alpha, bmp::Resolution resolution,
                      const std::string& path, const ByteSink& sink)
{
    checkedFileSize(alphaBitmapSize(rows.width, rows.height), path);
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[kPieceBytes]);
    writeHeader(piece.get(), rows.width, rows.height, resolution);
    std::size_t used = kAlphaBitmapHeaderSize;
    for (std::int32_t r = 0; r < rows.height; ++r) {
        const std::uint8_t* bgr = rows.row(r);
        const std::uint8_t* a = alpha.row(r);
        for (std::int64_t x = 0; x < rows.width;) {
            if (used + 4 > kPieceBytes) {
                sink(piece.get(), used);
                used = 0;
            }
            const std::int64_t count = std::min<std::int64_t>(rows.width - x, std::int64_t((kPieceBytes - used) / 4));
            interleave(bgr + 3 * x, a + x, piece.get() + used, count);
            used += std::size_t(4 * count);
            x += count;
        }
    }
    sink(piece.get(), used);
}

} // namespace vantrel
