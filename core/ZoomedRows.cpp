#include "ZoomedRows.h"

#include <cstring>

namespace vantrel {

namespace {

constexpr int kBytes = bmp::kBytesPerPixel;

// One device row from picture row `source`: the byte offsets of the
// columns' picture pixels are in `columns`. Four bytes a pixel, the fourth
// overwritten by the next pixel, except where that would read past the
// picture's row (its last pixel) or write past the device row.
inline void gatherRow(const std::uint8_t* source, const std::int64_t* columns, int width, std::int64_t lastPixel,
                      std::uint8_t* out)
{
    for (int x = 0; x < width; ++x) {
        if (x + 1 < width && columns[x] < lastPixel)
            std::memcpy(out + x * kBytes, source + columns[x], 4);
        else
            std::memcpy(out + x * kBytes, source + columns[x], kBytes);
    }
}

} // namespace

void sampleZoomed(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                  int height, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::int64_t>& columns)
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t rowBytes = std::size_t(width) * kBytes;
    if (zoom == Zoom{1, 1}) {
        for (int y = 0; y < height; ++y)
            std::memcpy(out + y * outStride, picture.rowFromTop(std::int32_t(top + y)) + left * kBytes, rowBytes);
        return;
    }
    columns.resize(std::size_t(width));
    for (int x = 0; x < width; ++x)
        columns[std::size_t(x)] = zoom.toPicture(left + x) * kBytes;
    const std::int64_t lastPixel = picture.rowBytes() - kBytes;
    std::int64_t previous = -1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = out + y * outStride;
        const std::int64_t row = zoom.toPicture(top + y);
        if (row == previous)
            std::memcpy(line, line - outStride, rowBytes); // the same picture row: a taller square
        else
            gatherRow(picture.rowFromTop(std::int32_t(row)), columns.data(), width, lastPixel, line);
        previous = row;
    }
}

} // namespace vantrel
