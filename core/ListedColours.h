#pragma once

#include "ColourValue.h"

#include <cstdint>
#include <vector>

namespace vantrel {

// One bit for each of the 2^24 colours: set while the colour has a table
// entry. Lets find-or-add answer "already listed?" in constant time instead
// of searching up to 1001 entries for every pixel.
class ListedColours {
public:
    ListedColours() : words_(kColours / 64, 0) {}

    bool contains(ColourValue c) const { return words_[c >> 6] >> (c & 63) & 1; }
    void insert(ColourValue c) { words_[c >> 6] |= std::uint64_t(1) << (c & 63); }
    void erase(ColourValue c) { words_[c >> 6] &= ~(std::uint64_t(1) << (c & 63)); }

private:
    static constexpr std::size_t kColours = std::size_t(1) << 24;
    std::vector<std::uint64_t> words_;
};

} // namespace vantrel
