#pragma once

#include "BitmapSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// An icon or cursor file: a 6-byte header (0, the type: 1 for icons, 2
// for cursors, and the number of images), then a 16-byte directory entry
// for each image, which gives its width and height in a byte each (0 for
// 256) and, at 12, where its data starts. The data is a PNG stream, or a
// bitmap's information header and pixels without the file header, twice
// as high as the picture (the colours, then a 1-bit mask).
//
// The file's bytes with each entry's width and height set to the ones
// its image's own header gives, as other decoders take them, for a reader
// that goes by the directory; nothing when the file is not an icon or a
// cursor, is larger than an icon needs to be, or every entry agrees with
// its image already.
std::optional<std::vector<std::uint8_t>> iconWithSizesOfItsImages(const BitmapSource& file);

// Where the first image's data starts in an icon or cursor file; nothing
// for another file.
std::optional<std::int64_t> firstIconImage(const BitmapSource& file);

} // namespace vantrel
