#include "ScanPass.h"

#include "ColourRuns.h"
#include "ColourTable.h"
#include "RowShares.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {

// How many pixels ahead the count fetches the colour set's word.
constexpr int kAhead = 64;

// One thread's share of the count: the colours it met and the pixels of
// each listed colour, by the colour's slot in ListedColours.
struct Tally {
    std::vector<std::uint64_t> present;
    std::array<std::int64_t, ListedColours::kSlots> listed{};
};

// The colour value of a pixel from its stored bytes read as one
// little-endian number (blue lowest): red and blue change places.
inline ColourValue colourOfStored(std::uint32_t bgr)
{
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// Counts rows [first, end): each listed colour's pixels, and when
// `withPresence`, every colour met. A pixel is read as one 4-byte load,
// its fourth byte dropped, but for the last of a row, whose fourth byte may
// lie past the file. A pixel like the one before it costs no look-up; for
// the others, the word of the colour set a few pixels ahead is fetched
// early, since the set is too large for the nearest caches and its words
// are met in no order.
template <bool withPresence>
void tallyRows(const MappedFile& file, const Geometry& g, std::int32_t first, std::int32_t end,
               const ListedColours& listed, Tally& tally)
{
    const std::int32_t width = g.width();
    std::uint64_t* present = withPresence ? tally.present.data() : nullptr;
    std::uint32_t previous = 0xFFFFFFFF;
    int previousSlot = -1;
    const auto count = [&](std::uint32_t stored) {
        if (stored != previous) {
            previous = stored;
            const ColourValue c = colourOfStored(stored);
            if constexpr (withPresence)
                present[c >> 6] |= std::uint64_t(1) << (c & 63);
            previousSlot = listed.mayContain(c) && listed.contains(c) ? listed.slotOf(c) : -1;
        }
        if (previousSlot >= 0)
            ++tally.listed[std::size_t(previousSlot)];
    };
    const auto fourAt = [](const std::uint8_t* p) {
        std::uint32_t four;
        std::memcpy(&four, p, sizeof four);
        return four & 0xFFFFFF;
    };
    const std::int32_t fetched = std::max(0, width - 1 - kAhead);
    for (std::int32_t r = first; r < end; ++r) {
        const std::uint8_t* row = g.row(file, r);
        std::int32_t x = 0;
        for (; x < fetched; ++x) {
            const std::uint8_t* p = row + std::int64_t(x) * chunk::kPixelBytes;
            if constexpr (withPresence) {
                const ColourValue ahead = colourOfStored(fourAt(p + kAhead * chunk::kPixelBytes));
                __builtin_prefetch(present + (ahead >> 6), 1);
            }
            count(fourAt(p));
        }
        for (; x < width - 1; ++x)
            count(fourAt(row + std::int64_t(x) * chunk::kPixelBytes));
        const std::uint8_t* last = row + std::int64_t(width - 1) * chunk::kPixelBytes;
        count(std::uint32_t(last[0]) | std::uint32_t(last[1]) << 8 | std::uint32_t(last[2]) << 16);
    }
}

// The count of rows [first, height) over as many threads as help, added
// into s.Listed and, when `withPresence`, s.Present.
void countRows(const MappedFile& file, const Geometry& g, std::int32_t first, EditorState& s, bool withPresence)
{
    if (first >= g.ImgHeight || !g.hasPixels())
        return;
    const std::int32_t rows = g.ImgHeight - first;
    const unsigned shares = rowShares(g, rows);
    std::vector<Tally> tallies(shares);
    inRowShares(file, first, rows, shares, [&](unsigned share, std::int32_t from, std::int32_t to) {
        Tally& tally = tallies[share];
        if (withPresence) {
            tally.present.assign(PictureColours::kWords, 0);
            tallyRows<true>(file, g, from, to, s.Listed, tally);
        } else {
            tallyRows<false>(file, g, from, to, s.Listed, tally);
        }
    });
    for (const Tally& tally : tallies) {
        if (withPresence)
            s.Present.merge(tally.present.data());
        for (int slot = 0; slot < ListedColours::kSlots; ++slot)
            if (tally.listed[std::size_t(slot)] != 0)
                s.Listed.addPixelsAt(slot, tally.listed[std::size_t(slot)]);
    }
}

} // namespace

void scanPass(const MappedFile& file, const Geometry& g, EditorState& s, Presence presence)
{
    const bool counting = presence == Presence::Count;
    if (counting)
        s.Present.clear();
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.setPixels(entryColour(s, i), 0);

    // Until the table is full, the walk in order lists the colours; after
    // the row on which it filled, only the counts are left to do, in any
    // order.
    std::int32_t filledAfter = g.ImgHeight;
    walkColourRuns(
        file, g,
        [&](Bgr colour, std::int64_t length) {
            const ColourValue c = colour.colour();
            if (counting)
                s.Present.insert(c);
            if (!s.Listed.contains(c) && !findOrAdd(s, c))
                return;
            s.Listed.addPixels(c, length);
        },
        [&](std::int32_t row) {
            if (s.ColorCount < kTableSize)
                return true;
            filledAfter = row;
            return false;
        });
    countRows(file, g, filledAfter + 1, s, counting);
}

} // namespace vantrel
