/*
 * Converts pixels between three stored bytes and a ColourValue, and compares or writes them in
 * place without a bounds check.
 */
#pragma once

#include "ColourValue.h"

#include <cstdint>

namespace vantrel {

// One stored pixel's bytes in file order: blue, green, red.
struct Bgr {
    std::uint8_t b = 0, g = 0, r = 0;
    bool operator==(const Bgr&) const = default;

    // pixel must point at three readable bytes; putAt() needs them writable, and isAt() reads up
    // to three.
    static Bgr at(const std::uint8_t* pixel) { return {pixel[0], pixel[1], pixel[2]}; }
    static Bgr of(ColourValue c) { return {blueOf(c), greenOf(c), redOf(c)}; }
    void putAt(std::uint8_t* pixel) const
    {
        pixel[0] = b;
        pixel[1] = g;
        pixel[2] = r;
    }
    bool isAt(const std::uint8_t* pixel) const { return pixel[0] == b && pixel[1] == g && pixel[2] == r; }
    ColourValue colour() const { return makeColour(r, g, b); }
};

} // namespace vantrel
