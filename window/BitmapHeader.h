#pragma once

#include <cstdint>

namespace vantrel {

// The bitmap file's headers as the picture reader and writer see them:
// offsets (0-based) of the fields in BITMAPFILEHEADER (14 bytes) followed by
// BITMAPINFOHEADER (40 bytes), or by the old 12-byte BITMAPCOREHEADER.
namespace bmp {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;

constexpr int kSignature = 0;    // "BM"
constexpr int kFileSize = 2;     // bfSize: the whole file, in bytes
constexpr int kPixelOffset = 10; // bfOffBits: start of the pixel rows
constexpr int kInfoSize = 14;    // biSize: 40, larger for later versions, 12 for the old header

constexpr int kWidth = 18;       // biWidth
constexpr int kHeight = 22;      // biHeight: positive for bottom-up rows, negative for top-down
constexpr int kPlanes = 26;      // biPlanes: 1
constexpr int kBitCount = 28;    // biBitCount
constexpr int kCompression = 30; // biCompression
constexpr int kImageSize = 34;   // biSizeImage: bytes of the pixel rows
constexpr int kXPixelsPerMetre = 38;
constexpr int kYPixelsPerMetre = 42;

// The old header: 16-bit width and height, planes, bit count.
constexpr int kCoreWidth = 18;
constexpr int kCoreHeight = 20;
constexpr int kCoreBitCount = 24;

// Compressions whose rows are stored whole, one after another.
constexpr std::uint32_t kUncompressed = 0;   // BI_RGB
constexpr std::uint32_t kBitFields = 3;      // BI_BITFIELDS
constexpr std::uint32_t kAlphaBitFields = 6; // BI_ALPHABITFIELDS

} // namespace bmp

} // namespace vantrel
