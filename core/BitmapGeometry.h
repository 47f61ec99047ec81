#pragma once

#include "BitmapFile.h"
#include "EditorState.h"

#include <cstdint>

namespace vantrel {

// The one bitmap layout the passes work on: a 54-byte file and information
// header, then rows of 3-byte pixels (blue, green, red), each row followed by
// fill bytes up to a multiple of 4. Only width and height are read from the
// header; the pixel array is taken to start right after it.
namespace bitmap {
constexpr int kHeaderSize = 54;
constexpr OneBasedPos kWidthPos = 19;  // biWidth, signed little-endian 32-bit
constexpr OneBasedPos kHeightPos = 23; // biHeight, signed little-endian 32-bit
constexpr OneBasedPos PixelStart = kHeaderSize; // base of the first row
} // namespace bitmap

// Fill bytes after a row of rowBytes pixel bytes: up to the next multiple of
// 4, by the truncating remainder (so a negative row length gives 5 to 7;
// such a row is never walked).
constexpr std::int16_t rowPadFor(std::int32_t rowBytes)
{
    const std::int32_t rest = rowBytes % 4;
    return std::int16_t(rest != 0 ? 4 - rest : 0);
}

// Stored length of one row.
inline std::int64_t strideOf(const EditorState& s) { return std::int64_t(s.RowBytes) + s.RowPad; }

// Bytes a file needs for a geometry: the header, plus every row when there
// is at least one row and one column to walk.
std::int64_t requiredFileSize(std::int32_t rowBytes, std::int16_t rowPad, std::int32_t height);
inline std::int64_t requiredFileSize(const EditorState& s)
{
    return requiredFileSize(s.RowBytes, s.RowPad, s.ImgHeight);
}

// Reads RowBytes (width x 3), ImgHeight and RowPad from the file into s.
// Refuses with BitmapError, leaving s untouched, a file shorter than the
// header, a width whose row length overflows 32 bits, and a file that does
// not hold every row the geometry promises. A width or height of 0 or less
// is accepted: such an image has no pixels to walk.
void readGeometry(const BitmapFile& file, EditorState& s);

// Refuses with BitmapError (TooShort) a file that no longer holds every byte
// the geometry in s walks, so that a pass over it cannot run off its end.
void requirePixelArray(const BitmapFile& file, const EditorState& s);

} // namespace vantrel
