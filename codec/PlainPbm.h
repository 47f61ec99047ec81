#pragma once

#include "BitmapSource.h"
#include "CanonicalPixels.h"

#include <cstdint>

namespace vantrel {

// A plain PBM picture ("P1"): the signature, the width and the height in
// decimal, then one character a pixel, '1' black and '0' white, row by row
// from the top. White space separates the numbers and may stand between
// the pixels, or not at all; a '#' starts a comment that runs to the end
// of its line, wherever it stands.
struct PlainPbmHeaders {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t pixelsAt = 0; // the first character after the height's
};

// Whether the file starts as a plain PBM does: "P1" and then white space
// or a comment.
bool hasPlainPbmSignature(const BitmapSource& file);

// Reads and checks the signature, width and height. Throws BitmapError:
// BadPlainPbm for a header that is not one, BadSize for a width or height
// of 0, TooLarge past what the working copy can hold, CutShort for a file
// too short to hold one character for each pixel.
PlainPbmHeaders readPlainPbmHeaders(const BitmapSource& file);

// Decodes every pixel into `into` (width and height as the headers say),
// reading the file in pieces. Throws BitmapError: BadPlainPbm for a
// character that is neither a pixel, white space nor a comment, CutShort
// when the file ends before the last pixel.
void decodePlainPbm(const BitmapSource& file, const PlainPbmHeaders& headers, const CanonicalPixels& into);

} // namespace vantrel
