#pragma once

#include "ColourValue.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel {

// The colours that have a table entry, each with the number of its pixels
// in the picture. Membership is one bit for each of the 2^24 colours, so
// that a scan answers "listed?" for every pixel without a search; the
// counts live in a small hash table, since at most 1001 colours are listed.
class ListedColours {
public:
    ListedColours();

    bool contains(ColourValue c) const { return bits_[c >> 6] >> (c & 63) & 1; }
    // False for most colours that are not listed, and true for every one
    // that is, from a filter small enough to stay in the processor's
    // nearest cache: a count over a whole picture of colours asks it first.
    bool mayContain(ColourValue c) const
    {
        const std::uint32_t h = filterHash(c);
        return filter_[h >> 6] >> (h & 63) & 1;
    }
    // The slot of c (see slotOf), or -1 when it is not listed.
    int slotIfListed(ColourValue c) const { return mayContain(c) && contains(c) ? find(c) : -1; }
    // each(c) for every listed colour, in no order.
    template <typename Each>
    void forEach(Each&& each) const
    {
        for (const Slot& slot : slots_)
            if (slot.colour != kNoColour)
                each(slot.colour);
    }
    // Lists c with no pixels counted yet; a listed colour stays as it is.
    void insert(ColourValue c);
    void erase(ColourValue c);
    // Forgets every colour.
    void clear();

    // Pixels of a listed colour (0 for one not listed).
    std::int64_t pixels(ColourValue c) const;
    void addPixels(ColourValue c, std::int64_t count) { slots_[find(c)].pixels += count; }
    void setPixels(ColourValue c, std::int64_t count) { slots_[find(c)].pixels = count; }

    // The slot a listed colour's count lives in, for scans that count into
    // arrays of their own: 0 to kSlots - 1.
    static constexpr int kSlots = 4096;
    int slotOf(ColourValue c) const { return find(c); }
    void addPixelsAt(int slot, std::int64_t count) { slots_[std::size_t(slot)].pixels += count; }

private:
    static constexpr ColourValue kNoColour = 0xFFFFFFFF;
    struct Slot {
        ColourValue colour = kNoColour;
        std::int64_t pixels = 0;
    };

    static std::size_t home(ColourValue c) { return (c * 2654435761u) >> 20 & (kSlots - 1); }
    static constexpr int kFilterBits = 1 << 16;
    static std::uint32_t filterHash(ColourValue c) { return (c * 0x9E3779B1u) >> 16; }
    void refilter();
    // The slot holding c, which must be listed.
    int find(ColourValue c) const;

    std::vector<std::uint64_t> bits_;
    std::array<Slot, kSlots> slots_{};
    std::array<std::uint64_t, kFilterBits / 64> filter_{};
};

} // namespace vantrel
