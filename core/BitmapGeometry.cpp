/*
 * Turns the width and height stored in a bitmap into the row geometry kept in the editor state,
 * and refuses a file too short for it. readGeometry() does this from the header, while
 * requirePixelArray() repeats only the size check, using values already stored. Both take the
 * needed length from requiredFileSize().
 */
#include "BitmapGeometry.h"

#include "BitmapError.h"

namespace vantrel {

namespace {

void requireSize(const BitmapFile& file, std::int64_t needed)
{
    if (file.size() < needed)
        throw BitmapError(BitmapError::Reason::CutShort, file.path(),
                          "holds " + std::to_string(file.size()) + " bytes, its pixel rows need "
                              + std::to_string(needed));
}

} // namespace

std::int64_t requiredFileSize(std::int32_t rowBytes, std::int16_t rowPad, std::int32_t height)
{
    if (rowBytes < 1 || height < 1)
        return bitmap::kHeaderSize;
    // Widened before adding, so neither sum nor product is worked out in 32 bits: 15 row bytes, 1
    // fill byte and 2 rows give 54 + 16 * 2 = 86.
    return bitmap::kHeaderSize + (std::int64_t(rowBytes) + rowPad) * height;
}

void readGeometry(const BitmapFile& file, EditorState& s)
{
    if (file.size() < bitmap::kHeaderSize)
        throw BitmapError(BitmapError::Reason::CutShort, file.path(),
                          "shorter than the " + std::to_string(bitmap::kHeaderSize) + "-byte header");

    const std::int32_t width = file.readInt32(bitmap::kWidthPos);
    std::int32_t rowBytes = 0;
    if (__builtin_mul_overflow(width, 3, &rowBytes))
        throw BitmapError(BitmapError::Reason::WidthOverflow, file.path(),
                          "width " + std::to_string(width) + " x 3 overflows 32 bits");

    const std::int32_t height = file.readInt32(bitmap::kHeightPos);
    const std::int16_t rowPad = rowPadFor(rowBytes);
    requireSize(file, requiredFileSize(rowBytes, rowPad, height));

    // Set only after the last check that can throw.
    s.RowBytes = rowBytes;
    s.ImgHeight = height;
    s.RowPad = rowPad;
}

void requirePixelArray(const BitmapFile& file, const EditorState& s)
{
    requireSize(file, requiredFileSize(s));
}

} // namespace vantrel
