#pragma once

#include "BitmapLayout.h"
#include "MappedFile.h"

#include <cstdint>

namespace vantrel {

// Where the pixels of the working copy lie: rows of RowBytes bytes (width x
// 3), each followed by RowPad fill bytes, ImgHeight of them, the first
// starting right after the 54-byte header. A width or height of 0 or less
// has no pixels to walk.
struct Geometry {
    std::int32_t RowBytes = 0;
    std::int32_t ImgHeight = 0;
    std::int16_t RowPad = 0;

    // 0-based offset of the first row's first byte.
    static constexpr std::int64_t kPixelArrayOffset = bmp::kCanonicalHeaderSize;

    std::int64_t stride() const { return std::int64_t(RowBytes) + RowPad; }
    // Row r of the file (0 is the first stored, the picture's bottom row):
    // its first byte's 0-based offset, and its bytes in the file's mapping.
    // The one place a row's address is worked out.
    std::int64_t rowOffset(std::int64_t r) const { return kPixelArrayOffset + stride() * r; }
    std::uint8_t* row(const MappedFile& file, std::int64_t r) const { return file.data(rowOffset(r)); }
    std::int32_t width() const { return RowBytes / bmp::kBytesPerPixel; }
    bool hasPixels() const { return RowBytes >= 1 && ImgHeight >= 1; }
    std::int64_t pixelCount() const { return hasPixels() ? std::int64_t(width()) * ImgHeight : 0; }
    // Bytes a file needs for this geometry: the header, plus every row
    // when there is a pixel to walk.
    std::int64_t requiredFileSize() const
    {
        return kPixelArrayOffset + (hasPixels() ? stride() * ImgHeight : 0);
    }
    bool operator==(const Geometry&) const = default;
};

// Reads the width (position 19) and height (position 23) of a 24-bit
// bitmap and works out its geometry. Refuses with BitmapError a file
// shorter than the header (CutShort), a width whose row length overflows
// 32 bits (WidthOverflow), and a file that does not hold every row the
// geometry promises (CutShort).
Geometry readGeometry(const MappedFile& file);

// Refuses with BitmapError (CutShort) a file that no longer holds every
// byte the geometry walks, so that a pass over it cannot run off its end.
void requirePixelArray(std::int64_t fileSize, const std::string& path, const Geometry& g);

} // namespace vantrel
