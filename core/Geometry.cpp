/*
 * Reads a picture's row geometry from its header and checks that the file is long enough to be
 * walked. The size check stands apart, taking a plain size and path, so it can be repeated later
 * without reading the header again.
 */
#include "Geometry.h"

#include "BitmapError.h"
#include "SizeLimits.h"

namespace vantrel {

namespace {

// 1-based positions of the two fields read.
constexpr OneBasedPos kWidthPos = bmp::kCanonicalWidth + 1;   // 19
constexpr OneBasedPos kHeightPos = bmp::kCanonicalHeight + 1; // 23

} // namespace

Geometry readGeometry(const MappedFile& file)
{
    // Comes first because both fields read below lie inside the header.
    if (file.size() < bmp::kCanonicalHeaderSize)
        throw BitmapError(BitmapError::Reason::CutShort, file.path(),
                          "shorter than the " + std::to_string(bmp::kCanonicalHeaderSize) + "-byte header");

    const std::int32_t width = file.readInt32(kWidthPos);
    Geometry g;
    g.RowBytes = checkedRowBytes(width, file.path());
    g.ImgHeight = file.readInt32(kHeightPos);
    g.RowPad = bmp::rowFillFor(g.RowBytes);
    requirePixelArray(file.size(), file.path(), g);
    return g;
}

void requirePixelArray(std::int64_t fileSize, const std::string& path, const Geometry& g)
{
    // Extra bytes at the end are accepted: with a stride of 8 and 3 rows, 78 bytes or more pass
    // and 77 do not.
    if (fileSize < g.requiredFileSize())
        throw BitmapError(BitmapError::Reason::CutShort, path,
                          "holds " + std::to_string(fileSize) + " bytes, its pixel rows need "
                              + std::to_string(g.requiredFileSize()));
}

} // namespace vantrel
