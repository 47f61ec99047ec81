#pragma once

#include "AlphaRows.h"
#include "BitmapLayout.h"
#include "CanonicalPixels.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// The 32-bit bitmap that keeps a picture's transparency: the file header
// and a 124-byte information header with bit fields (red 0x00FF0000, green
// 0x0000FF00, blue 0x000000FF, alpha 0xFF000000) in sRGB, then rows of
// blue, green, red and alpha, the bottom row first, 4 bytes a pixel and so
// no fill. It is what the common readers take for a bitmap with alpha.
constexpr int kAlphaBitmapHeaderSize = bmp::kFileHeaderSize + bmp::kV5HeaderSize;

constexpr std::int64_t alphaBitmapSize(std::int64_t width, std::int64_t height)
{
    return kAlphaBitmapHeaderSize + 4 * width * height;
}

// Where the bytes of a file go, in order: each piece is the writer's own,
// valid only during the call.
using ByteSink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

// Hands the whole file of the rows with `alpha` (of the same size) and
// `resolution` to `sink`, a piece of a few hundred KiB at a time. Throws
// BitmapError (TooLarge, naming `path`) past the format's 4 GiB, before
// the first byte; whatever `sink` throws passes through.
void writeAlphaBitmap(const CanonicalPixels& rows, const AlphaRows& alpha, bmp::Resolution resolution,
                      const std::string& path, const ByteSink& sink);

} // namespace vantrel
