#pragma once

#include <cstdint>

namespace vantrel {

// A picture's transparency beside its canonical rows: one byte a pixel,
// 0 transparent to 255 opaque, rows of `width` bytes without fill, the
// bottom row first as the canonical rows run. The colours stay as stored;
// they are never blended with it.
struct AlphaRows {
    std::uint8_t* bottomRow = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::uint8_t* row(std::int32_t fromBottom) const { return bottomRow + std::int64_t(width) * fromBottom; }
    std::uint8_t* rowFromTop(std::int32_t y) const { return row(height - 1 - y); }
    std::int64_t bytes() const { return std::int64_t(width) * height; }
};

constexpr std::uint8_t kOpaque = 255;

// Whether some pixel is less than fully opaque.
bool hasTranslucentPixel(const AlphaRows& alpha);

} // namespace vantrel
