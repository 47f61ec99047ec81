/*
 * Keeps one exact bit per colour beside an open-addressed table of counts and a lossy filter;
 * insert, erase and clear change all three together. Lookups test the bit first, because the probe
 * in find stops only on a match and would circle for ever on an unlisted colour. Insert in turn
 * needs at least one empty slot to stop at.
 */
#include "ListedColours.h"

#include <cassert>

namespace vantrel {

namespace {
constexpr std::size_t kColours = std::size_t(1) << 24;
} // namespace

ListedColours::ListedColours() : bits_(kColours / 64, 0) {}

int ListedColours::find(ColourValue c) const
{
    assert(contains(c));
    std::size_t i = home(c);
    while (slots_[i].colour != c)
        i = (i + 1) & (kSlots - 1);
    return int(i);
}

void ListedColours::insert(ColourValue c)
{
    if (contains(c))
        return;
    bits_[c >> 6] |= std::uint64_t(1) << (c & 63);
    std::size_t i = home(c);
    while (slots_[i].colour != kNoColour)
        i = (i + 1) & (kSlots - 1);
    slots_[i] = {c, 0};
    const std::uint32_t h = filterHash(c);
    filter_[h >> 6] |= std::uint64_t(1) << (h & 63);
}

void ListedColours::refilter()
{
    filter_.fill(0);
    for (const Slot& slot : slots_) {
        if (slot.colour != kNoColour) {
            const std::uint32_t h = filterHash(slot.colour);
            filter_[h >> 6] |= std::uint64_t(1) << (h & 63);
        }
    }
}

void ListedColours::erase(ColourValue c)
{
    if (!contains(c))
        return;
    // Look the slot up before the bit is cleared, since find asserts membership.
    std::size_t hole = std::size_t(find(c));
    bits_[c >> 6] &= ~(std::uint64_t(1) << (c & 63));
    // Linear probing without tombstones: move later members of the same
    // cluster back into the hole when their home does not lie after it.
    slots_[hole] = {};
    for (std::size_t i = (hole + 1) & (kSlots - 1); slots_[i].colour != kNoColour; i = (i + 1) & (kSlots - 1)) {
        const std::size_t want = home(slots_[i].colour);
        // With hole 10 and i 12, a home of 9 moves back but 11 stays, as a probe from 11 never
        // visits 10. Wrapped, with hole 4094 and i 1, home 4094 moves while 4095 and 0 stay.
        const bool reachable = hole <= i ? (want <= hole || want > i) : (want <= hole && want > i);
        if (reachable) {
            slots_[hole] = slots_[i];
            slots_[i] = {};
            hole = i;
        }
    }
    // Colours can share a filter bit, so one colour's bit cannot simply be cleared.
    refilter();
}

void ListedColours::clear()
{
    // Walking 4096 slots avoids wiping all 262144 words of bits_.
    for (Slot& slot : slots_) {
        if (slot.colour != kNoColour)
            bits_[slot.colour >> 6] &= ~(std::uint64_t(1) << (slot.colour & 63));
        slot = {};
    }
    filter_.fill(0);
}

std::int64_t ListedColours::pixels(ColourValue c) const { return contains(c) ? slots_[std::size_t(find(c))].pixels : 0; }

} // namespace vantrel
