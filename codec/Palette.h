#pragma once

#include "PixelStores.h"

#include <array>
#include <cstdint>

namespace vantrel {

// The palette of an indexed picture: the entries the file holds, at most
// 256 (an index of 8 bits reaches no further). Every index past them maps
// to kMissing, a colour with a bit set above the three colour bytes, so
// that a decoder can collect the colours of a whole row with OR and find
// out afterwards, with one test, whether any pixel named a missing entry.
struct Palette {
    static constexpr std::uint32_t kMissing = 0x01000000;
    static constexpr int kMaxEntries = 256;

    std::array<std::uint32_t, kMaxEntries> colours;
    int count = 0; // entries the file holds

    Palette() { colours.fill(kMissing); }
    bool holds(std::uint32_t index) const { return index < std::uint32_t(count); }
    std::uint32_t operator[](std::uint32_t index) const { return colours[index & 0xff]; }
};

} // namespace vantrel
