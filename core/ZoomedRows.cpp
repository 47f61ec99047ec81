/*
 * Samples a rectangle of the zoomed picture into opaque four-byte pixels. At 1:1 each row is read
 * straight across; at other zooms the byte offsets in `columns` pick the pixels, and a line on the
 * same picture row as the one above is copied from it. sampleZoomed is the full-height case of
 * sampleZoomedRows.
 */
#include "ZoomedRows.h"

#include <cstring>

namespace vantrel {

namespace {

constexpr int kBytes = bmp::kBytesPerPixel;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The picture pixel at `pixel` as four bytes, blue, green, red, 255 (a
// little-endian 32-bit value). Four bytes are read unless the pixel is
// its row's last, whose fourth byte may lie past the mapping's end.
inline std::uint32_t opaque(const std::uint8_t* pixel, bool last)
{
    std::uint32_t value = 0;
    std::memcpy(&value, pixel, last ? kBytes : 4);
    // A four-byte read brings the next pixel's blue along in the top byte; the OR turns it into
    // 255.
    return value | kOpaque;
}

} // namespace

void sampleZoomed(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                  int height, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::int64_t>& columns)
{
    sampleZoomedRows(picture, zoom, left, top, width, 0, height, out, outStride, columns);
}

void sampleZoomedRows(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                      int first, int end, std::uint8_t* out, std::ptrdiff_t outStride,
                      std::vector<std::int64_t>& columns)
{
    if (width <= 0 || end <= first)
        return;
    const std::int64_t lastPixel = picture.rowBytes() - kBytes;
    const std::size_t rowBytes = std::size_t(width) * kOutBytes;
    if (zoom == Zoom{1, 1}) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* source = picture.rowFromTop(std::int32_t(top + y)) + left * kBytes;
            std::uint8_t* line = out + y * outStride;
            const bool endsRow = left + width == picture.width;
            // The row's last pixel is kept out of the loop, which reads four bytes each time. In a
            // picture 100 wide, left 90 and width 10 give whole = 9, and the tenth pixel is read
            // alone.
            const int whole = endsRow ? width - 1 : width;
            for (int x = 0; x < whole; ++x) {
                const std::uint32_t value = opaque(source + x * kBytes, false);
                std::memcpy(line + x * kOutBytes, &value, kOutBytes);
            }
            if (endsRow) {
                const std::uint32_t value = opaque(source + whole * kBytes, true);
                std::memcpy(line + whole * kOutBytes, &value, kOutBytes);
            }
        }
        return;
    }
    columns.resize(std::size_t(width));
    // The offsets are the same for each row, so they are worked out once.
    for (int x = 0; x < width; ++x)
        columns[std::size_t(x)] = zoom.pixelAt(left + x, picture.width) * kBytes;
    // No row is -1, so a band's first line is always sampled: the line above it belongs to another
    // band, which may not have written it yet.
    std::int64_t previous = -1;
    for (int y = first; y < end; ++y) {
        std::uint8_t* line = out + y * outStride;
        const std::int64_t row = zoom.pixelAt(top + y, picture.height);
        if (row == previous) {
            std::memcpy(line, line - outStride, rowBytes); // the same picture row: a taller square
            continue;
        }
        const std::uint8_t* source = picture.rowFromTop(std::int32_t(row));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = opaque(source + columns[std::size_t(x)], columns[std::size_t(x)] == lastPixel);
            std::memcpy(line + x * kOutBytes, &value, kOutBytes);
        }
        previous = row;
    }
}

} // namespace vantrel
