#pragma once

#include <cstdint>

namespace vantrel {

// A colour as swatches, dialogs and the table exchange it: red in bits 0-7,
// green in bits 8-15, blue in bits 16-23, the top byte 0.
using ColourValue = std::uint32_t;

constexpr ColourValue makeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColourValue(red) | ColourValue(green) << 8 | ColourValue(blue) << 16;
}

constexpr std::uint8_t redOf(ColourValue c) { return std::uint8_t(c); }
constexpr std::uint8_t greenOf(ColourValue c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t blueOf(ColourValue c) { return std::uint8_t(c >> 16); }

} // namespace vantrel
