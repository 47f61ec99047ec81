#pragma once

#include "AlphaRows.h"
#include "BitmapSource.h"
#include "CanonicalPixels.h"

#include <cstdint>
#include <optional>

namespace vantrel {

// The first image of an icon or cursor file (IconDirectory.h) when it is
// an uncompressed bitmap of 24 or 32 bits a pixel: blue, green, red (and
// alpha), the bottom row first, then a 1-bit mask (1 for a transparent
// pixel); both kinds of rows end on 32-bit boundaries. Read here as
// stored, where Qt's reader hands a 32-bit image on premultiplied, which
// loses the colours of every pixel that is not opaque, and a 24-bit one
// without its mask, all opaque. The image's own header gives its size,
// whatever the directory says.
struct IconBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bytesPerPixel = 4;
    std::int64_t rowBytes = 0;
    std::int64_t pixelsAt = 0;
    std::int64_t maskAt = 0; // past the file's end for an image without a mask
};

// The file's first image when it is such a bitmap and the file holds all
// of its pixels; nothing otherwise (another kind of image is left to Qt).
// Throws BitmapError (TooLarge) for one past what a working copy holds.
std::optional<IconBitmap> iconBitmapOf(const BitmapSource& file);

// Decodes the image into `into` and `alpha` (both of its size). A 24-bit
// image, or a 32-bit one whose alpha bytes are all 0 (drawn before icons
// had alpha), takes its transparency from the mask. Throws BitmapError (CutShort) when the file
// shrank since.
void decodeIconBitmap(const BitmapSource& file, const IconBitmap& icon, const CanonicalPixels& into,
                      const AlphaRows& alpha);

} // namespace vantrel
