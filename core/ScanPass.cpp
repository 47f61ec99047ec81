#include "ScanPass.h"

#include "ColourRuns.h"
#include "ColourTable.h"
#include "MappingGuard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace vantrel {

namespace {

// Below this many pixels the count runs in one thread: starting others
// would cost more than it saves.
constexpr std::int64_t kPixelsForThreads = std::int64_t(1) << 20;
constexpr unsigned kMostThreads = 16;
// How many pixels ahead the count fetches the colour set's word.
constexpr int kAhead = 64;

// One thread's share of the count: the colours it met and the pixels of
// each listed colour, by the colour's slot in ListedColours.
struct Tally {
    std::vector<std::uint64_t> present = std::vector<std::uint64_t>(PictureColours::kWords, 0);
    std::array<std::int64_t, ListedColours::kSlots> listed{};
    bool complete = false;
};

// The colour value of a pixel from its stored bytes read as one
// little-endian number (blue lowest): red and blue change places.
inline ColourValue colourOfStored(std::uint32_t bgr)
{
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// Counts rows [first, end): every colour met, and each listed colour's
// pixels. A pixel is read as one 4-byte load, its fourth byte dropped,
// but for the last of a row, whose fourth byte may lie past the file. A
// pixel like the one before it costs no look-up; for the others, the word
// of the colour set a few pixels ahead is fetched early, since the set is
// too large for the nearest caches and its words are met in no order.
void tallyRows(const MappedFile& file, const Geometry& g, std::int32_t first, std::int32_t end,
               const ListedColours& listed, Tally& tally)
{
    const std::int32_t width = g.width();
    const std::int64_t stride = g.stride();
    std::uint64_t* present = tally.present.data();
    std::uint32_t previous = 0xFFFFFFFF;
    int previousSlot = -1;
    const auto count = [&](std::uint32_t stored) {
        if (stored != previous) {
            previous = stored;
            const ColourValue c = colourOfStored(stored);
            present[c >> 6] |= std::uint64_t(1) << (c & 63);
            previousSlot = listed.mayContain(c) && listed.contains(c) ? listed.slotOf(c) : -1;
        }
        if (previousSlot >= 0)
            ++tally.listed[std::size_t(previousSlot)];
    };
    for (std::int32_t r = first; r < end; ++r) {
        const std::uint8_t* row = file.data(Geometry::kPixelArrayOffset + stride * r);
        const std::uint8_t* last = row + std::int64_t(width - 1) * chunk::kPixelBytes;
        const std::uint8_t* p = row;
        for (const std::uint8_t* fetchedAhead = last - kAhead * chunk::kPixelBytes; p < fetchedAhead;
             p += chunk::kPixelBytes) {
            std::uint32_t ahead;
            std::memcpy(&ahead, p + kAhead * chunk::kPixelBytes, sizeof ahead);
            const ColourValue c = colourOfStored(ahead & 0xFFFFFF);
            __builtin_prefetch(present + (c >> 6), 1);
            std::uint32_t four;
            std::memcpy(&four, p, sizeof four);
            count(four & 0xFFFFFF);
        }
        for (; p < last; p += chunk::kPixelBytes) {
            std::uint32_t four;
            std::memcpy(&four, p, sizeof four);
            count(four & 0xFFFFFF);
        }
        count(std::uint32_t(last[0]) | std::uint32_t(last[1]) << 8 | std::uint32_t(last[2]) << 16);
    }
}

// The count of rows [first, height) over as many threads as help, added
// into s.Present and s.Listed.
void countRows(const MappedFile& file, const Geometry& g, std::int32_t first, EditorState& s)
{
    if (first >= g.ImgHeight || !g.hasPixels())
        return;
    const std::int32_t rows = g.ImgHeight - first;
    const std::int64_t pixels = std::int64_t(rows) * g.width();
    const unsigned threads = pixels < kPixelsForThreads
        ? 1
        : std::clamp(std::thread::hardware_concurrency(), 1u, std::min<unsigned>(kMostThreads, unsigned(rows)));

    std::vector<Tally> tallies(threads);
    const auto share = [&](unsigned i) {
        const std::int32_t from = first + std::int32_t(std::int64_t(rows) * i / threads);
        const std::int32_t to = first + std::int32_t(std::int64_t(rows) * (i + 1) / threads);
        // Each thread guards its own reads: a file cut short under it ends
        // its share, and the whole count is refused below.
        tallies[i].complete = guardRange(file.data(), std::size_t(file.size()),
                                         [&] { tallyRows(file, g, from, to, s.Listed, tallies[i]); });
    };
    std::vector<std::thread> others;
    for (unsigned i = 1; i < threads; ++i)
        others.emplace_back(share, i);
    share(0);
    for (std::thread& t : others)
        t.join();

    for (const Tally& tally : tallies) {
        if (!tally.complete)
            throwCutShortWhileMapped(file);
        s.Present.merge(tally.present.data());
        for (int slot = 0; slot < ListedColours::kSlots; ++slot)
            if (tally.listed[std::size_t(slot)] != 0)
                s.Listed.addPixelsAt(slot, tally.listed[std::size_t(slot)]);
    }
}

} // namespace

void scanPass(const MappedFile& file, const Geometry& g, EditorState& s)
{
    s.Present.clear();
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.setPixels(entryColour(s, i), 0);

    // Until the table is full, the walk in order lists the colours; after
    // the row on which it filled, only the counts are left to do, in any
    // order.
    std::int32_t filledAfter = g.ImgHeight;
    walkColourRuns(
        file, g, 0,
        [&](Bgr colour, std::int64_t length) {
            const ColourValue c = colour.colour();
            s.Present.insert(c);
            if (!s.Listed.contains(c)) {
                s.PixB = colour.b;
                s.PixG = colour.g;
                s.PixR = colour.r;
                if (!findOrAdd(s))
                    return;
            }
            s.Listed.addPixels(c, length);
        },
        [&](std::int32_t row) {
            if (s.ColorCount < kTableSize)
                return true;
            filledAfter = row;
            return false;
        });
    countRows(file, g, filledAfter + 1, s);
}

std::int64_t countPixels(const MappedFile& file, const Geometry& g, ColourValue colour)
{
    const Bgr wanted = Bgr::of(colour);
    std::int64_t count = 0;
    walkColourRuns(file, g, [&](Bgr c, std::int64_t length) { count += c == wanted ? length : 0; });
    return count;
}

} // namespace vantrel
