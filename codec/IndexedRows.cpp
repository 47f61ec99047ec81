// 1, 2, 4 and 8 bits a pixel: palette indices, the leftmost pixel in the
// highest bits of its byte.

#include "PixelDecoders.h"

#include "BitmapError.h"
#include "PixelStores.h"
#include "StoredRows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vantrel {

namespace {

[[noreturn]] void missingEntry(const BitmapSource& file)
{
    throw BitmapError(BitmapError::Reason::BadPaletteIndex, file.path(),
                      "a pixel refers to a palette entry the file does not have");
}

// 1, 2 and 4 bits: each index looked up alone, the colours of a row
// collected with OR to find a missing entry.
template <int Bits>
void decodePackedIndices(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const Palette& palette = storage.palette;
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       constexpr int kPerByte = 8 / Bits;
                       constexpr unsigned kIndexMask = (1u << Bits) - 1;
                       std::uint32_t seen = 0;
                       storePixels(row + 3 * first, count, first + count == into.width, [&](std::int64_t k) {
                           const unsigned byte = stored[k / kPerByte];
                           const unsigned index = (byte >> (8 - Bits - Bits * int(k % kPerByte))) & kIndexMask;
                           const std::uint32_t colour = palette.colours[index];
                           seen |= colour;
                           return colour;
                       });
                       if (seen & Palette::kMissing)
                           missingEntry(file);
                   });
}

// The palette placed for four pixels at a time, 12 bytes written as a
// 64-bit word (the first two pixels and two bytes of the third) and a
// 32-bit one (the third's last byte and the fourth): each of the five
// parts is one lookup, and the words are their OR.
struct FourPixelTables {
    std::uint64_t first[256], second[256], thirdLow[256];
    std::uint32_t thirdHigh[256], fourth[256];

    explicit FourPixelTables(const Palette& palette)
    {
        for (int i = 0; i < 256; ++i) {
            const std::uint64_t colour = palette.colours[std::size_t(i)] & 0xffffff;
            first[i] = colour;
            second[i] = colour << 24;
            thirdLow[i] = colour << 48;
            thirdHigh[i] = std::uint32_t(colour >> 16);
            fourth[i] = std::uint32_t(colour << 8);
        }
    }
};

// 8 bits: an index a byte. A row is first checked for indices past the
// palette (a maximum, which vectorises), then looked up four pixels at a
// time.
void decodeByteIndices(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const Palette& palette = storage.palette;
    const auto tables = std::make_unique<FourPixelTables>(palette);
    const bool complete = palette.count == Palette::kMaxEntries;
    readStoredRows(file, storage, into,
                   [&](const std::uint8_t* stored, std::int64_t first, std::int64_t count, std::uint8_t* row) {
                       if (!complete) {
                           std::uint8_t most = 0;
                           for (std::int64_t k = 0; k < count; ++k)
                               most = std::max(most, stored[k]);
                           if (most >= palette.count)
                               missingEntry(file);
                       }
                       std::uint8_t* out = row + 3 * first;
                       std::int64_t k = 0;
                       for (; k + 4 <= count; k += 4) {
                           const std::uint8_t* i = stored + k;
                           const std::uint64_t low = tables->first[i[0]] | tables->second[i[1]] | tables->thirdLow[i[2]];
                           const std::uint32_t high = tables->thirdHigh[i[2]] | tables->fourth[i[3]];
                           std::memcpy(out + 3 * k, &low, 8);
                           std::memcpy(out + 3 * k + 8, &high, 4);
                       }
                       storePixels(out + 3 * k, count - k, first + count == into.width,
                                   [&](std::int64_t j) { return palette.colours[stored[k + j]]; });
                   });
}

} // namespace

void decodeIndexed(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    switch (storage.bitCount) {
    case 1:
        return decodePackedIndices<1>(file, storage, into);
    case 2:
        return decodePackedIndices<2>(file, storage, into);
    case 4:
        return decodePackedIndices<4>(file, storage, into);
    default:
        return decodeByteIndices(file, storage, into);
    }
}

} // namespace vantrel
