#pragma once

#include "BitmapLayout.h"

#include <cstdint>

namespace vantrel {

// The pixel rows of a canonical bitmap in memory (the working copy's
// mapping, right after its header): width x height pixels of blue, green,
// red, the bottom row first, each row followed by its fill bytes, which are
// zero and stay so.
struct CanonicalPixels {
    std::uint8_t* bottomRow = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::int64_t stride() const { return bmp::canonicalStride(width); }
    std::int64_t rowBytes() const { return std::int64_t(width) * bmp::kBytesPerPixel; }
    // Row `fromBottom` (0 is the bottom row), and row y counted from the top.
    std::uint8_t* row(std::int32_t fromBottom) const { return bottomRow + stride() * fromBottom; }
    std::uint8_t* rowFromTop(std::int32_t y) const { return row(height - 1 - y); }
};

} // namespace vantrel
