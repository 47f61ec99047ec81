// 64 bits a pixel: blue, green, red and alpha, each a signed 16-bit fixed
// point number (1.0 = 8192) in linear light. Each colour is clamped to
// 0..1 and converted to 8-bit sRGB through a table.

#include "PixelDecoders.h"

#include "BitmapLayout.h"
#include "PixelStores.h"
#include "StoredRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel {

namespace {

using WideTable = std::array<std::uint8_t, bmp::kWideOne + 1>;

// sRGB's transfer function, from linear light, for every value from 0 to 1.
WideTable makeLinearToSrgb()
{
    WideTable table{};
    for (int v = 0; v <= bmp::kWideOne; ++v) {
        const double linear = double(v) / bmp::kWideOne;
        const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        table[std::size_t(v)] = std::uint8_t(std::lround(std::clamp(srgb, 0.0, 1.0) * 255));
    }
    return table;
}

const WideTable& linearToSrgb()
{
    static const WideTable table = makeLinearToSrgb();
    return table;
}

inline std::uint32_t srgbOf(const WideTable& table, const std::uint8_t* channel)
{
    const int value = std::int16_t(bmp::get16(channel));
    return table[std::size_t(std::clamp(value, 0, bmp::kWideOne))];
}

// Alpha from 0 to 1, to 0 to 255, rounded.
inline std::uint8_t alphaOf(const std::uint8_t* channel)
{
    const int value = std::clamp<int>(std::int16_t(bmp::get16(channel)), 0, bmp::kWideOne);
    return std::uint8_t((value * 255 + bmp::kWideOne / 2) / bmp::kWideOne);
}

} // namespace

void decodeWide(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into, const AlphaRows* alpha)
{
    const WideTable& table = linearToSrgb();
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           const std::uint8_t* pixel = stored + 8 * k;
                           return srgbOf(table, pixel) | srgbOf(table, pixel + 2) << 8 | srgbOf(table, pixel + 4) << 16;
                       });
                       if (alpha) {
                           std::uint8_t* out = alphaRowOf(*alpha, into, row) + first;
                           for (std::int64_t k = 0; k < count; ++k)
                               out[k] = alphaOf(stored + 8 * k + 6);
                       }
                   });
}

} // namespace vantrel
