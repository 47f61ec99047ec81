#pragma once

#include "ColourValue.h"

namespace vantrel {

// The colour an Invert turns c into: a grey inverted, any other with red
// and blue exchanged. Its own inverse, and one to one.
constexpr ColourValue invertedColour(ColourValue c)
{
    const std::uint8_t r = redOf(c), g = greenOf(c), b = blueOf(c);
    if (r == g && g == b)
        return makeColour(std::uint8_t(255 - r), std::uint8_t(255 - g), std::uint8_t(255 - b));
    return makeColour(b, g, r);
}

} // namespace vantrel
