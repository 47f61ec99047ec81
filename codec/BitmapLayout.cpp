/*
 * Builds the 54 leading bytes of a bitmap file in memory and reads the resolution back out of
 * them. The canonical form is the general header with its size, depth and compression fixed, so
 * both go through the same field writes.
 */
#include "BitmapLayout.h"

#include <cstring>

namespace vantrel::bmp {

void writeBitmapHeaders(std::uint8_t* header, std::int32_t infoSize, std::int32_t width, std::int32_t height,
                        int bitCount, std::uint32_t compression, std::int64_t pixelBytes, Resolution resolution)
{
    const std::int64_t headersSize = kFileHeaderSize + infoSize;
    // Fields not written below, such as the palette counts, stay 0.
    std::memset(header, 0, kFileHeaderSize + kInfoHeaderSize);
    header[kSignature] = 'B';
    header[kSignature + 1] = 'M';
    // Summed in 64 bits, then cut to 32, so the total must fit kLargestFile. A canonical 2 x 2
    // picture has 16 pixel bytes: size 70, pixels at 54.
    put32(header + kFileSize, std::uint32_t(headersSize + pixelBytes));
    put32(header + kPixelOffset, std::uint32_t(headersSize));
    std::uint8_t* info = header + kFileHeaderSize;
    put32(info + kInfoSize, std::uint32_t(infoSize));
    put32(info + kWidth, std::uint32_t(width));
    put32(info + kHeight, std::uint32_t(height));
    put16(info + kPlanes, 1);
    put16(info + kBitCount, std::uint16_t(bitCount));
    put32(info + kCompression, compression);
    put32(info + kImageSize, std::uint32_t(pixelBytes));
    put32(info + kXPixelsPerMetre, std::uint32_t(resolution.x));
    put32(info + kYPixelsPerMetre, std::uint32_t(resolution.y));
}

void writeCanonicalHeader(std::uint8_t* header, std::int32_t width, std::int32_t height, Resolution resolution)
{
    writeBitmapHeaders(header, kInfoHeaderSize, width, height, kCanonicalBitCount, kUncompressed,
                       canonicalStride(width) * height, resolution);
}

Resolution canonicalResolution(const std::uint8_t* header)
{
    const std::uint8_t* info = header + kFileHeaderSize;
    // A stored value above 0x7fffffff turns negative here and so becomes the default.
    return Resolution::of(std::int32_t(get32(info + kXPixelsPerMetre)), std::int32_t(get32(info + kYPixelsPerMetre)));
}

} // namespace vantrel::bmp
