#pragma once

#include <QRgb>

#include <array>

namespace vantrel {

// The 16 standard VGA colours in the usual Windows palette order: the
// palette of the 16-colour window icon, whose pixels are indexes into it.
constexpr int kVgaColourCount = 16;
using VgaPalette = std::array<QRgb, kVgaColourCount>;

enum class Vga { Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver, Gray, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White };

constexpr VgaPalette kVgaPalette = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

constexpr QRgb vga(Vga colour) { return kVgaPalette[std::size_t(colour)]; }

} // namespace vantrel
