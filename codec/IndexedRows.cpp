// 1, 2, 4 and 8 bits a pixel: palette indices, the leftmost pixel in the
// highest bits of its byte.

#include "PixelDecoders.h"

#include "BitmapError.h"
#include "PixelStores.h"
#include "StoredRows.h"

namespace vantrel {

namespace {

template <int Bits>
void decodeIndexedAt(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const Palette& palette = storage.palette;
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       constexpr int kPerByte = 8 / Bits;
                       constexpr unsigned kIndexMask = (1u << Bits) - 1;
                       std::uint32_t seen = 0;
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           const unsigned byte = stored[k / kPerByte];
                           const unsigned index =
                               (byte >> (8 - Bits - Bits * int(k % kPerByte))) & kIndexMask;
                           const std::uint32_t colour = palette.colours[index];
                           seen |= colour;
                           return colour;
                       });
                       if (seen & Palette::kMissing)
                           throw BitmapError(BitmapError::Reason::BadPaletteIndex, file.path(),
                                             "a pixel refers to a palette entry the file does not have");
                   });
}

} // namespace

void decodeIndexed(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    switch (storage.bitCount) {
    case 1:
        return decodeIndexedAt<1>(file, storage, into);
    case 2:
        return decodeIndexedAt<2>(file, storage, into);
    case 4:
        return decodeIndexedAt<4>(file, storage, into);
    default:
        return decodeIndexedAt<8>(file, storage, into);
    }
}

} // namespace vantrel
