#include "IconFile.h"

#include "BitmapLayout.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

namespace {

// Icon directory (ICONDIR, 6 bytes) at the start of the file.
constexpr int kDirectorySize = 6;
constexpr int kDirectoryType = 2;  // 1 for an icon, 2 for a cursor
constexpr int kDirectoryCount = 4; // number of pictures
constexpr std::uint16_t kTypeIcon = 1;

// One directory entry (ICONDIRENTRY, 16 bytes) for each picture.
constexpr int kEntrySize = 16;
constexpr int kEntryWidth = 0;    // one byte; 0 means 256
constexpr int kEntryHeight = 1;   // one byte; 0 means 256
constexpr int kEntryColours = 2;  // palette entries; 0 for 256 or more
constexpr int kEntryPlanes = 4;
constexpr int kEntryBitCount = 6;
constexpr int kEntryBytes = 8;    // size of the picture's data
constexpr int kEntryOffset = 12;  // where the picture's data starts, from the start of the file

// The picture's data: a bitmap information header whose height counts the
// colour rows and the mask rows stacked, the palette (blue, green, red, 0
// for each colour), the colour rows of 4-bit palette indexes (two pixels a
// byte, the left one in the high half) and the transparency mask of 1 bit
// a pixel (1 = transparent, the left pixel in the top bit); both sets of
// rows bottom row first, each row filled to a multiple of 4 bytes.
constexpr int kBitsPerPixel = 4;
constexpr int kBytesPerPaletteEntry = 4;
constexpr int kPictureOffset = kDirectorySize + kEntrySize;

// Stored length of a row of `width` pixels of `bits` each.
constexpr int rowStride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

int paletteIndex(const VgaPalette& palette, QRgb pixel, int x, int y)
{
    const auto found = std::find(palette.begin(), palette.end(), pixel);
    if (found == palette.end())
        throw std::invalid_argument("icon pixel " + std::to_string(x) + "," + std::to_string(y)
                                    + " is not a palette colour");
    return int(found - palette.begin());
}

} // namespace

QByteArray encodeIcon(const QImage& art, const VgaPalette& palette)
{
    const int size = art.width();
    const int colourStride = rowStride(size, kBitsPerPixel);
    const int maskStride = rowStride(size, 1);
    const int pixelBytes = (colourStride + maskStride) * size;
    const int paletteBytes = kVgaColourCount * kBytesPerPaletteEntry;
    const int pictureBytes = bmp::kInfoHeaderSize + paletteBytes + pixelBytes;

    QByteArray file(kPictureOffset + pictureBytes, '\0');
    auto* const start = reinterpret_cast<std::uint8_t*>(file.data());

    bmp::put16(start + kDirectoryType, kTypeIcon);
    bmp::put16(start + kDirectoryCount, 1);

    std::uint8_t* const entry = start + kDirectorySize;
    entry[kEntryWidth] = std::uint8_t(size);
    entry[kEntryHeight] = std::uint8_t(size);
    entry[kEntryColours] = kVgaColourCount;
    bmp::put16(entry + kEntryPlanes, 1);
    bmp::put16(entry + kEntryBitCount, kBitsPerPixel);
    bmp::put32(entry + kEntryBytes, std::uint32_t(pictureBytes));
    bmp::put32(entry + kEntryOffset, kPictureOffset);

    std::uint8_t* const info = start + kPictureOffset;
    bmp::put32(info + bmp::kInfoSize, bmp::kInfoHeaderSize);
    bmp::put32(info + bmp::kWidth, std::uint32_t(size));
    bmp::put32(info + bmp::kHeight, std::uint32_t(size * 2));
    bmp::put16(info + bmp::kPlanes, 1);
    bmp::put16(info + bmp::kBitCount, kBitsPerPixel);
    bmp::put32(info + bmp::kCompression, bmp::kUncompressed);
    bmp::put32(info + bmp::kImageSize, std::uint32_t(pixelBytes));
    bmp::put32(info + bmp::kColoursUsed, kVgaColourCount);

    std::uint8_t* entryAt = info + bmp::kInfoHeaderSize;
    for (const QRgb colour : palette) {
        entryAt[0] = std::uint8_t(qBlue(colour));
        entryAt[1] = std::uint8_t(qGreen(colour));
        entryAt[2] = std::uint8_t(qRed(colour));
        entryAt += kBytesPerPaletteEntry;
    }

    std::uint8_t* const colourRows = info + bmp::kInfoHeaderSize + paletteBytes;
    std::uint8_t* const maskRows = colourRows + colourStride * size;
    for (int fromBottom = 0; fromBottom < size; ++fromBottom) {
        const int y = size - 1 - fromBottom;
        std::uint8_t* const colourRow = colourRows + colourStride * fromBottom;
        std::uint8_t* const maskRow = maskRows + maskStride * fromBottom;
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = art.pixel(x, y);
            // A transparent pixel keeps colour index 0 under its mask bit.
            if (qAlpha(pixel) == 0) {
                maskRow[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                continue;
            }
            const int index = paletteIndex(palette, pixel, x, y);
            colourRow[x / 2] |= std::uint8_t(x % 2 == 0 ? index << 4 : index);
        }
    }
    return file;
}

} // namespace vantrel
