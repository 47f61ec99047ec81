// 16 and 32 bits a pixel, little-endian, the colours given by masks. Each
// channel is scaled to 8 bits by rounding v x 255 / largest.

#include "PixelDecoders.h"

#include "BitmapLayout.h"
#include "PixelStores.h"
#include "StoredRows.h"

#include <vector>

namespace vantrel {

namespace {

// Every 16-bit pixel's colour, worked out once: a table of 256 KiB, which
// stays in the cache, and one load a pixel.
std::vector<std::uint32_t> coloursOf16Bits(const ChannelMasks& masks)
{
    const std::vector<std::uint8_t> red = masks.red.scaleTable();
    const std::vector<std::uint8_t> green = masks.green.scaleTable();
    const std::vector<std::uint8_t> blue = masks.blue.scaleTable();
    std::vector<std::uint32_t> colours(std::size_t(1) << 16);
    for (std::uint32_t pixel = 0; pixel < colours.size(); ++pixel)
        colours[pixel] = bgrColour(blue[masks.blue.valueIn(pixel)], green[masks.green.valueIn(pixel)],
                                   red[masks.red.valueIn(pixel)]);
    return colours;
}

void decode16(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const std::vector<std::uint32_t> colours = coloursOf16Bits(storage.masks);
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           return colours[bmp::get16(stored + 2 * k)];
                       });
                   });
}

// One channel of a 32-bit pixel scaled to 8 bits: through a table up to 16
// bits wide, by arithmetic past that.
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

void decode32(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const ChannelMasks& masks = storage.masks;
    const bool plain = masks.red.mask() == 0xff0000 && masks.green.mask() == 0x00ff00 && masks.blue.mask() == 0x0000ff;
    if (plain) {
        // Blue, green, red are the pixel's first three bytes already.
        readStoredRows(file, storage, into,
                       [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                           storePixels(row + 3 * first, count, first + count == into.width,
                                       [&](std::int64_t k) { return bmp::get32(stored + 4 * k); });
                       });
        return;
    }
    const ChannelScale red(masks.red), green(masks.green), blue(masks.blue);
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           const std::uint32_t pixel = bmp::get32(stored + 4 * k);
                           return blue(pixel) | green(pixel) << 8 | red(pixel) << 16;
                       });
                   });
}

} // namespace

void decodeBitFields(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    if (storage.bitCount == 16)
        decode16(file, storage, into);
    else
        decode32(file, storage, into);
}

} // namespace vantrel
