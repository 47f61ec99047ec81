/*
 * Works out sizes in 64 bits and throws before one past its limit is handed back; the canonical
 * size goes through the same limit as any other layout's.
 */
#include "SizeLimits.h"

#include "BitmapError.h"
#include "BitmapLayout.h"

#include <limits>

namespace vantrel {

std::int32_t checkedRowBytes(std::int64_t width, const std::string& path)
{
    const std::int64_t bytes = width * bmp::kBytesPerPixel;
    // At 3 bytes a pixel, width 715827882 gives 2147483646 and passes; one pixel more gives
    // 2147483649 and throws. The lower bound keeps the narrowing below exact for negative widths
    // too.
    if (bytes > std::numeric_limits<std::int32_t>::max() || bytes < std::numeric_limits<std::int32_t>::min())
        throw BitmapError(BitmapError::Reason::WidthOverflow, path,
                          "width " + std::to_string(width) + " x 3 overflows 32 bits");
    return std::int32_t(bytes);
}

std::int64_t checkedCanonicalFileSize(std::int64_t width, std::int64_t height, const std::string& path)
{
    return checkedFileSize(bmp::canonicalFileSize(width, height), path);
}

std::int64_t checkedFileSize(std::int64_t size, const std::string& path)
{
    // A size equal to the limit still passes.
    if (size > bmp::kLargestFile)
        throw BitmapError(BitmapError::Reason::TooLarge, path, "larger than a bitmap file can be", 0, size);
    return size;
}

} // namespace vantrel
