#include "ScanPass.h"

#include "ColourRuns.h"
#include "ColourTable.h"
#include "RowShares.h"
#include "ThreadShares.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>
#include <sys/mman.h>

namespace vantrel {

namespace {

// How many pixels ahead the count fetches the colour set's word.
constexpr int kAhead = 64;

// One thread's share of the count: the colours it met (a set of its own,
// when the colours are counted) and the pixels of each listed colour, by
// the colour's slot in ListedColours.
struct Tally {
    std::uint64_t* present = nullptr;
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
    std::uint64_t* present = tally.present;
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

// A set of colours for each thread counting, each 2 MiB on a huge page of
// its own where the system allows: bits set all over 2 MiB of small pages
// would miss the processor's cache of page addresses at nearly every
// pixel. Left unset: each thread clears its own, so that its pages are
// first touched, and zeroed, by the thread that uses them.
class ThreadSets {
public:
    explicit ThreadSets(unsigned threads)
    {
        if (threads == 0)
            return;
        sets_.reset(static_cast<std::uint64_t*>(std::aligned_alloc(kSetBytes, kSetBytes * threads)));
        if (!sets_)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(sets_.get(), kSetBytes * threads, MADV_HUGEPAGE);
#endif
    }
    std::uint64_t* of(unsigned thread) const { return sets_.get() + PictureColours::kWords * thread; }

private:
    static constexpr std::size_t kSetBytes = PictureColours::kWords * sizeof(std::uint64_t);
    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint64_t[], Free> sets_;
};

// Pixels a thread counts before it takes the next rows.
constexpr std::int64_t kChunkPixels = std::int64_t(1) << 17;

// The count of rows [first, height) over as many threads as help, added
// into s.Listed and, when `withPresence`, s.Present. Each thread notes the
// colours it meets in a set of its own; then the threads add up all those
// sets into s.Present, a run of words at a time, so that adding them up is
// shared too.
void countRows(const MappedFile& file, const Geometry& g, std::int32_t first, EditorState& s, bool withPresence,
               WorkProgress* progress)
{
    if (first >= g.ImgHeight || !g.hasPixels())
        return;
    const std::int32_t rows = g.ImgHeight - first;
    const unsigned threads = rowShares(g, rows);
    std::vector<Tally> tallies(threads);
    constexpr std::size_t kWords = PictureColours::kWords;
    const ThreadSets sets(withPresence ? threads : 0);
    inRowChunks(file, g, first, rows, threads, kChunkPixels, [&](unsigned thread, std::int32_t from, std::int32_t to) {
        Tally& tally = tallies[thread];
        if (progress)
            progress->advance(to - from);
        if (!withPresence) {
            tallyRows<false>(file, g, from, to, s.Listed, tally);
            return;
        }
        if (tally.present == nullptr) {
            tally.present = sets.of(thread);
            std::fill(tally.present, tally.present + kWords, 0);
        }
        tallyRows<true>(file, g, from, to, s.Listed, tally);
    });
    if (withPresence) {
        // A thread that took no rows has no set.
        std::vector<const std::uint64_t*> of;
        for (const Tally& tally : tallies)
            if (tally.present != nullptr)
                of.push_back(tally.present);
        constexpr std::size_t kWordsAtOnce = 4096;
        std::atomic<std::size_t> next{0};
        std::vector<std::int64_t> added(threads, 0);
        const auto merge = [&](unsigned i) {
            for (std::size_t from; (from = next.fetch_add(kWordsAtOnce, std::memory_order_relaxed)) < kWords;)
                added[i] += s.Present.mergeWords(of, from, std::min(kWords, from + kWordsAtOnce));
        };
        runShares(threads, merge);
        for (const std::int64_t n : added)
            s.Present.addDistinct(n);
    }
    for (const Tally& tally : tallies)
        for (int slot = 0; slot < ListedColours::kSlots; ++slot)
            if (tally.listed[std::size_t(slot)] != 0)
                s.Listed.addPixelsAt(slot, tally.listed[std::size_t(slot)]);
}

// The counts of every listed colour from `before`, when it has them all.
bool takeCountsBefore(EditorState& s, const CountsBefore& before)
{
    std::array<std::int64_t, kTableSize> counts{};
    for (int i = 0; i < s.ColorCount; ++i) {
        counts[std::size_t(i)] = before(entryColour(s, i));
        if (counts[std::size_t(i)] < 0)
            return false;
    }
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.setPixels(entryColour(s, i), counts[std::size_t(i)]);
    return true;
}

} // namespace

void scanPass(const MappedFile& file, const Geometry& g, EditorState& s, Presence presence, WorkProgress* progress,
              const CountsBefore& before)
{
    const bool counting = presence == Presence::Count;
    if (!s.tableKept() && (!counting || s.ColoursKept == EditorState::Kept::Nothing)) {
        if (progress)
            progress->advance(g.ImgHeight);
        return;
    }
    if (counting)
        s.Present.clear();
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.setPixels(entryColour(s, i), 0);

    // Until the table is full, the walk in order lists the colours; after
    // the row on which it filled, only the counts are left to do, in any
    // order. With no table, the walk goes on as long as the colours are as
    // few as a table holds: a picture of few colours is walked in its runs,
    // one of many counted on threads.
    std::int32_t filledAfter = g.ImgHeight;
    walkColourRuns(
        file, g,
        [&](Bgr colour, std::int64_t length) {
            const ColourValue c = colour.colour();
            if (counting)
                s.Present.insert(c);
            if (!s.tableKept() || (!s.Listed.contains(c) && !findOrAdd(s, c)))
                return;
            s.Listed.addPixels(c, length);
        },
        [&](std::int32_t row) {
            if (progress)
                progress->advance(1);
            if (s.tableKept() ? s.ColorCount < kTableSize : s.Present.distinct() <= kTableSize)
                return true;
            filledAfter = row;
            return false;
        });
    if (before && !counting && filledAfter + 1 < g.ImgHeight && takeCountsBefore(s, before)) {
        if (progress)
            progress->advance(g.ImgHeight - filledAfter - 1);
        return;
    }
    countRows(file, g, filledAfter + 1, s, counting, progress);
}

} // namespace vantrel
