#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The two limits of a picture's size, each checked here and nowhere else.

// The bytes of a row of `width` pixels at 3 bytes each, refused
// (BitmapError, WidthOverflow, naming `path`) past 32 bits.
std::int32_t checkedRowBytes(std::int64_t width, const std::string& path);

// The size of the canonical 24-bit file of width x height pixels, refused
// (BitmapError, TooLarge, with the bytes it would need) past the largest
// file the format's 32-bit size field describes.
std::int64_t checkedCanonicalFileSize(std::int64_t width, std::int64_t height, const std::string& path);

// The same limit for a file of `size` bytes of another layout.
std::int64_t checkedFileSize(std::int64_t size, const std::string& path);

} // namespace vantrel
