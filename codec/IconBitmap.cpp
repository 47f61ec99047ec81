/*
 * Reads the first image of an icon or cursor file directly from its stored rows, in two steps.
 * iconBitmapOf checks the image's header against the file size and works out where the pixel and
 * mask rows lie. decodeIconBitmap relies on those offsets without checking them again, copying
 * colours first and turning to the mask only when no alpha byte was set.
 */
#include "IconBitmap.h"

#include "BitmapLayout.h"
#include "IconDirectory.h"
#include "SizeLimits.h"

#include <cstring>
#include <vector>

namespace vantrel {

std::optional<IconBitmap> iconBitmapOf(const BitmapSource& file)
{
    const std::optional<std::int64_t> at = firstIconImage(file);
    if (!at)
        return std::nullopt;
    std::uint8_t info[bmp::kInfoHeaderSize];
    if (file.readUpTo(*at, info, sizeof info) != sizeof info)
        return std::nullopt;
    const std::uint32_t infoSize = bmp::get32(info + bmp::kInfoSize);
    const std::int64_t width = std::int32_t(bmp::get32(info + bmp::kWidth));
    // Counts colour and mask rows together, so 64 means a picture 32 high. Read as signed, a
    // negative height fails the test for at least 2 below.
    const std::int64_t doubled = std::int32_t(bmp::get32(info + bmp::kHeight));
    const int bits = bmp::get16(info + bmp::kBitCount);
    if (infoSize < std::uint32_t(bmp::kInfoHeaderSize) || infoSize > std::uint32_t(bmp::kV5HeaderSize)
        || bmp::get16(info + bmp::kPlanes) != 1 || (bits != 24 && bits != 32)
        || bmp::get32(info + bmp::kCompression) != bmp::kUncompressed || width < 1 || doubled < 2)
        return std::nullopt;
    // The file holds every pixel (the sizes are checked one at a time
    // first, so that their product cannot overflow).
    const std::int64_t height = doubled / 2;
    // Colour table entries may be declared even at 24 or 32 bits and lie before the pixels, so
    // they are skipped.
    const std::int64_t pixelsAt =
        *at + infoSize + std::int64_t(bmp::get32(info + bmp::kColoursUsed)) * bmp::kPaletteEntrySize;
    if (width > file.size() / 3 || height > file.size())
        return std::nullopt;
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, giving 16 bytes a row.
    const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (pixelsAt + rowBytes * height > file.size())
        return std::nullopt;
    // Called for its exception alone, and only once the file is known to hold the pixels, so a
    // header with false sizes yields nothing instead of throwing.
    checkedCanonicalFileSize(width, height, file.path());
    IconBitmap icon;
    icon.width = std::int32_t(width);
    icon.height = std::int32_t(height);
    icon.bytesPerPixel = bits / 8;
    icon.rowBytes = rowBytes;
    icon.pixelsAt = pixelsAt;
    icon.maskAt = pixelsAt + rowBytes * height;
    return icon;
}

void decodeIconBitmap(const BitmapSource& file, const IconBitmap& icon, const CanonicalPixels& into,
                      const AlphaRows& alpha)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(icon.rowBytes));
    const bool hasAlphaBytes = icon.bytesPerPixel == 4;
    bool anyAlpha = false;
    for (std::int32_t r = 0; r < icon.height; ++r) {
        file.read(icon.pixelsAt + r * icon.rowBytes, row.data(), row.size());
        std::uint8_t* bgr = into.row(r);
        if (!hasAlphaBytes) {
            std::memcpy(bgr, row.data(), std::size_t(icon.width) * 3);
            continue;
        }
        std::uint8_t* a = alpha.row(r);
        for (std::int32_t x = 0; x < icon.width; ++x) {
            const std::uint8_t* pixel = row.data() + 4 * x;
            bgr[3 * x] = pixel[0];
            bgr[3 * x + 1] = pixel[1];
            bgr[3 * x + 2] = pixel[2];
            a[x] = pixel[3];
            // One nonzero alpha byte anywhere keeps the stored alpha of the whole image, zeros
            // included.
            anyAlpha = anyAlpha || pixel[3] != 0;
        }
    }
    if (anyAlpha)
        return;
    const std::int64_t maskStride = (std::int64_t(icon.width) + 31) / 32 * 4;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride));
    for (std::int32_t r = 0; r < icon.height; ++r) {
        std::uint8_t* a = alpha.row(r);
        // A mask row the file does not hold in full leaves its pixels opaque.
        const bool held = file.readUpTo(icon.maskAt + r * maskStride, mask.data(), mask.size()) == mask.size();
        for (std::int32_t x = 0; x < icon.width; ++x)
            a[x] = held && (mask[std::size_t(x / 8)] >> (7 - x % 8) & 1) ? 0 : kOpaque;
    }
}

} // namespace vantrel
