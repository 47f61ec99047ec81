#pragma once

#include "ColourValue.h"
#include "Geometry.h"
#include "MappedFile.h"

namespace vantrel {

// Inverts every grey pixel (blue = green = red, black and white included)
// and writes every pixel's bytes back in reversed order, red into the blue
// byte's place, so that red and blue trade places in every other pixel.
// Running it twice restores the file. The caller has checked the file
// against the geometry. A large picture is shared out between threads,
// each guarding its rows; a file cut short under them is a BitmapError.
void invertPass(MappedFile& file, const Geometry& g);

// The colour the pass turns c into: a grey inverted, any other with red and
// blue exchanged. Its own inverse, and one to one.
constexpr ColourValue invertedColour(ColourValue c)
{
    const std::uint8_t r = redOf(c), g = greenOf(c), b = blueOf(c);
    if (r == g && g == b)
        return makeColour(std::uint8_t(255 - r), std::uint8_t(255 - g), std::uint8_t(255 - b));
    return makeColour(b, g, r);
}

} // namespace vantrel
