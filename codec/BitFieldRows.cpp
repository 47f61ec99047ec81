// 16 and 32 bits a pixel, little-endian, the colours given by masks. Each
// channel is scaled to 8 bits by rounding v x 255 / largest.

#include "PixelDecoders.h"

#include "BitmapLayout.h"
#include "PixelStores.h"
#include "StoredRows.h"

#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantrel {

namespace {

// One channel of a pixel scaled to 8 bits: through a table up to 16 bits
// wide, by arithmetic past that.
class ChannelScale {
public:
    explicit ChannelScale(const ChannelMask& channel) : channel_(channel), table_(channel.scaleTable()) {}
    std::uint32_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = channel_.valueIn(pixel);
        return table_.empty() ? channel_.scaled(value) : table_[value];
    }

private:
    ChannelMask channel_;
    std::vector<std::uint8_t> table_;
};

// Every 16-bit pixel's colour, worked out once: a table of 256 KiB, which
// stays in the cache, and one load a pixel. A mask may reach past the 16
// bits (the channel is then dark), so channels wider than a table are
// scaled by arithmetic here too.
// The alpha channel of stored pixels into the plane beside the rows, from
// the piece of a row readStoredRows hands over; nothing without a plane.
class AlphaOut {
public:
    AlphaOut(const AlphaRows* plane, const CanonicalPixels& into, const ChannelMask& channel, int bytesPerPixel)
        : plane_(plane), into_(into), scale_(channel), byteAligned_(channel.mask() == 0xff000000 && bytesPerPixel == 4),
          bytesPerPixel_(bytesPerPixel)
    {
    }
    void operator()(const std::uint8_t* stored, std::int64_t first, std::int64_t count, const std::uint8_t* row) const
    {
        if (!plane_)
            return;
        std::uint8_t* out = alphaRowOf(*plane_, into_, row) + first;
        if (byteAligned_) {
            for (std::int64_t k = 0; k < count; ++k)
                out[k] = stored[4 * k + 3];
            return;
        }
        for (std::int64_t k = 0; k < count; ++k)
            out[k] = std::uint8_t(scale_(bytesPerPixel_ == 4 ? bmp::get32(stored + 4 * k) : bmp::get16(stored + 2 * k)));
    }

private:
    const AlphaRows* plane_;
    CanonicalPixels into_;
    ChannelScale scale_;
    bool byteAligned_;
    int bytesPerPixel_;
};

std::vector<std::uint32_t> coloursOf16Bits(const ChannelMasks& masks)
{
    const ChannelScale red(masks.red), green(masks.green), blue(masks.blue);
    std::vector<std::uint32_t> colours(std::size_t(1) << 16);
    for (std::uint32_t pixel = 0; pixel < colours.size(); ++pixel)
        colours[pixel] = blue(pixel) | green(pixel) << 8 | red(pixel) << 16;
    return colours;
}

// A channel of up to 8 bits inside a 16-bit pixel, scaled as
// (v x multiplier + addend) >> shift in 16-bit arithmetic. The constants
// are found by trying them on every value of the channel, so the result is
// exactly ChannelMask::scaled().
struct ShortScale {
    int from = 0; // the channel's lowest bit
    std::uint16_t mask = 0;
    std::uint16_t multiplier = 0;
    std::uint16_t addend = 0;
    int shift = 0;
};

std::optional<ShortScale> shortScaleOf(const ChannelMask& channel)
{
    if (channel.bits() == 0)
        return ShortScale{};
    if (channel.bits() > 8 || channel.shift() + channel.bits() > 16)
        return std::nullopt;
    const std::uint32_t most = channel.largest();
    for (int shift = 0; shift <= 8; ++shift) {
        const std::uint32_t near = (255u << shift) / most;
        for (std::uint32_t multiplier = near; multiplier <= near + 1; ++multiplier) {
            for (std::uint32_t addend = 0; addend < (1u << shift); ++addend) {
                if (most * multiplier + addend > 0xffff)
                    continue;
                bool exact = true;
                for (std::uint32_t v = 0; v <= most && exact; ++v)
                    exact = ((v * multiplier + addend) >> shift) == channel.scaled(v);
                if (exact)
                    return ShortScale{channel.shift(), std::uint16_t(most), std::uint16_t(multiplier),
                                      std::uint16_t(addend), shift};
            }
        }
    }
    return std::nullopt;
}

#if defined(__x86_64__)
bool canShuffleBytes() { return __builtin_cpu_supports("ssse3"); }

// A ShortScale's constants in vector registers, set up before a loop (the
// stores of the loop could otherwise be taken to change the scale).
struct ShortScaleVectors {
    __m128i from, mask, multiplier, addend, shift;
};

__attribute__((target("ssse3"))) inline ShortScaleVectors vectorsOf(const ShortScale& scale)
{
    return {_mm_cvtsi32_si128(scale.from), _mm_set1_epi16(std::int16_t(scale.mask)),
            _mm_set1_epi16(std::int16_t(scale.multiplier)), _mm_set1_epi16(std::int16_t(scale.addend)),
            _mm_cvtsi32_si128(scale.shift)};
}

__attribute__((target("ssse3"))) inline __m128i scaledChannel(__m128i pixels, const ShortScaleVectors& scale)
{
    const __m128i value = _mm_and_si128(_mm_srl_epi16(pixels, scale.from), scale.mask);
    return _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(value, scale.multiplier), scale.addend), scale.shift);
}

// Eight 16-bit pixels at a time, with channels of up to 8 bits: each
// channel extracted and scaled in 16-bit lanes, then the three laid out as
// 24 bytes of blue, green, red with byte shuffles (SSSE3, checked before
// use). Writes exactly the pixels' bytes; returns how many pixels it
// stored.
__attribute__((target("ssse3"))) std::int64_t convertShortChannels(const std::uint8_t* stored, std::int64_t count,
                                                                  std::uint8_t* out, const ShortScale& red,
                                                                  const ShortScale& green, const ShortScale& blue)
{
    // From blue and green interleaved (b0 g0 b1 g1 ...) and red (r0 r1 ...):
    // the first 16 bytes of eight pixels, then the last 8.
    const __m128i firstFromBlueGreen = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
    const __m128i firstFromRed = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i lastFromBlueGreen = _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lastFromRed = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    const ShortScaleVectors r = vectorsOf(red), g = vectorsOf(green), b = vectorsOf(blue);
    std::int64_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 2 * k));
        const __m128i blueGreen = _mm_or_si128(scaledChannel(pixels, b), _mm_slli_epi16(scaledChannel(pixels, g), 8));
        const __m128i redLanes = scaledChannel(pixels, r);
        const __m128i reds = _mm_packus_epi16(redLanes, redLanes);
        const __m128i first =
            _mm_or_si128(_mm_shuffle_epi8(blueGreen, firstFromBlueGreen), _mm_shuffle_epi8(reds, firstFromRed));
        const __m128i last =
            _mm_or_si128(_mm_shuffle_epi8(blueGreen, lastFromBlueGreen), _mm_shuffle_epi8(reds, lastFromRed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * k + 16), last);
    }
    return k;
}
#else
bool canShuffleBytes() { return false; }
std::int64_t convertShortChannels(const std::uint8_t*, std::int64_t, std::uint8_t*, const ShortScale&,
                                  const ShortScale&, const ShortScale&)
{
    return 0;
}
#endif

void decode16(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into, const AlphaOut& alpha)
{
    const ChannelMasks& masks = storage.masks;
    const std::optional<ShortScale> red = shortScaleOf(masks.red), green = shortScaleOf(masks.green),
                                    blue = shortScaleOf(masks.blue);
    if (red && green && blue && canShuffleBytes()) {
        const ChannelScale redScale(masks.red), greenScale(masks.green), blueScale(masks.blue);
        readStoredRows(file, storage, into,
                       [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                           std::uint8_t* out = row + 3 * first;
                           const std::int64_t done = convertShortChannels(stored, count, out, *red, *green, *blue);
                           storePixels(out + 3 * done, count - done, first + count == into.width, [&](std::int64_t k) {
                               const std::uint32_t pixel = bmp::get16(stored + 2 * (done + k));
                               return blueScale(pixel) | greenScale(pixel) << 8 | redScale(pixel) << 16;
                           });
                           alpha(stored, first, count, row);
                       });
        return;
    }
    const std::vector<std::uint32_t> colours = coloursOf16Bits(masks);
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           return colours[bmp::get16(stored + 2 * k)];
                       });
                       alpha(stored, first, count, row);
                   });
}

#if defined(__x86_64__)
// Blue, green, red of 32-bit pixels, their fourth bytes dropped with byte
// shuffles (SSSE3, checked before use), sixteen pixels at a time: 48 bytes
// written with three non-temporal stores, which go to memory without first
// reading the destination into the cache (the working copy is far larger
// than the cache). The stores need 16-byte boundaries, so the pixels before
// the first that starts on one are stored singly. Returns how many pixels
// it stored: none for a row too short to be worth it.
__attribute__((target("ssse3"))) std::int64_t dropFourthBytes(const std::uint8_t* stored, std::int64_t count,
                                                              std::uint8_t* out)
{
    const __m128i keep = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Pixels before the first that starts on a 16-byte boundary (3 x 11 = 1 modulo 16).
    const auto head = std::int64_t((16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16 * 11 % 16);
    if (count < head + 16)
        return 0;
    std::int64_t k = 0;
    for (; k < head; ++k)
        storeWide(out + 3 * k, bmp::get32(stored + 4 * k));
    for (; k + 16 <= count; k += 16) {
        const __m128i* from = reinterpret_cast<const __m128i*>(stored + 4 * k);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(from), keep);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(from + 1), keep);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(from + 2), keep);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(from + 3), keep);
        __m128i* to = reinterpret_cast<__m128i*>(out + 3 * k);
        _mm_stream_si128(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_stream_si128(to + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_stream_si128(to + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return k;
}

// Orders the non-temporal stores before whatever follows.
void finishStores() { _mm_sfence(); }
#else
std::int64_t dropFourthBytes(const std::uint8_t*, std::int64_t, std::uint8_t*) { return 0; }
void finishStores() {}
#endif

void decode32(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into, const AlphaOut& alpha)
{
    const ChannelMasks& masks = storage.masks;
    const bool plain = masks.red.mask() == 0xff0000 && masks.green.mask() == 0x00ff00 && masks.blue.mask() == 0x0000ff;
    if (plain) {
        // Blue, green, red are the pixel's first three bytes already.
        const bool shuffle = canShuffleBytes();
        readStoredRows(file, storage, into,
                       [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                           std::uint8_t* out = row + 3 * first;
                           const std::int64_t done = shuffle ? dropFourthBytes(stored, count, out) : 0;
                           storePixels(out + 3 * done, count - done, first + count == into.width,
                                       [&](std::int64_t k) { return bmp::get32(stored + 4 * (done + k)); });
                           alpha(stored, first, count, row);
                       });
        finishStores();
        return;
    }
    const ChannelScale red(masks.red), green(masks.green), blue(masks.blue);
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           const std::uint32_t pixel = bmp::get32(stored + 4 * k);
                           return blue(pixel) | green(pixel) << 8 | red(pixel) << 16;
                       });
                       alpha(stored, first, count, row);
                   });
}

} // namespace

void decodeBitFields(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into,
                     const AlphaRows* alpha)
{
    const AlphaOut alphaOut(alpha, into, storage.alpha, storage.bitCount / 8);
    if (storage.bitCount == 16)
        decode16(file, storage, into, alphaOut);
    else
        decode32(file, storage, into, alphaOut);
}

} // namespace vantrel
