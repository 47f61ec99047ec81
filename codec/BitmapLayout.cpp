/*
 * Writes the 54-byte header of a canonical 24-bit file, working out its size fields from width and
 * height.
 */
#include "BitmapLayout.h"

#include <cstring>

namespace vantrel::bmp {

namespace {
// 96 / 0.0254 is 3779.5, rounded up.
constexpr std::uint32_t k96Dpi = 3780; // in pixels per metre
} // namespace

void writeCanonicalHeader(std::uint8_t* header, std::int32_t width, std::int32_t height)
{
    // The product is 64-bit: 3 x 2 pixels give 12 x 2 = 24 bytes, a file of 78.
    const std::int64_t pixelBytes = canonicalStride(width) * height;
    // Fields not set below, such as the colours used, stay 0.
    std::memset(header, 0, kCanonicalHeaderSize);
    header[kSignature] = 'B';
    header[kSignature + 1] = 'M';
    put32(header + kFileSize, std::uint32_t(kCanonicalHeaderSize + pixelBytes));
    put32(header + kPixelOffset, kCanonicalHeaderSize);
    std::uint8_t* info = header + kFileHeaderSize;
    put32(info + kInfoSize, kInfoHeaderSize);
    put32(info + kWidth, std::uint32_t(width));
    // Positive, so the bottom row comes first.
    put32(info + kHeight, std::uint32_t(height));
    put16(info + kPlanes, 1);
    put16(info + kBitCount, kCanonicalBitCount);
    put32(info + kCompression, kUncompressed);
    put32(info + kImageSize, std::uint32_t(pixelBytes));
    put32(info + kXPixelsPerMetre, k96Dpi);
    put32(info + kYPixelsPerMetre, k96Dpi);
}

} // namespace vantrel::bmp
