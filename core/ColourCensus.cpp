/*
 * Tallies pixels by colour in one walk over the rows. A pixel's three bytes form a key into
 * index_, which leads to its entry in entries_. Totals carry over between count() calls until
 * clear().
 */
#include "ColourCensus.h"

#include "PixelWalk.h"

#include <new>

namespace vantrel {

namespace {

constexpr std::size_t kColours = std::size_t(1) << 24;

inline std::uint32_t keyAt(const std::uint8_t* pixel)
{
    return std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
}
inline std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

} // namespace

// calloc of this size maps fresh zero pages without writing them.
ColourCensus::ColourCensus() : index_(static_cast<std::uint32_t*>(std::calloc(kColours, sizeof(std::uint32_t))))
{
    if (!index_)
        throw std::bad_alloc();
}

bool ColourCensus::count(const MappedFile& file, const Geometry& g, bool (*stopAsked)())
{
    std::uint32_t* index = index_.get();
    constexpr std::int64_t kRowsBetweenChecks = 64;
    std::int64_t rows = 0;
    bool stopped = false;
    walkRows(file, g, [&](const std::uint8_t* row, std::int32_t rowBytes) {
        // The check comes before the row is counted, so a stop at the 64th row leaves 63 tallied.
        if (stopAsked && ++rows % kRowsBetweenChecks == 0 && stopAsked()) {
            stopped = true;
            return false;
        }
        // Pixels of one colour side by side are counted as one run.
        std::int32_t at = 0;
        while (at < rowBytes) {
            const std::uint32_t key = keyAt(row + at);
            std::int32_t end = at + 3;
            while (end < rowBytes && keyAt(row + end) == key)
                end += 3;
            std::uint32_t& slot = index[key];
            if (slot == 0) {
                entries_.push_back({Bgr::at(row + at), 0});
                // Set after the push, so the first colour stores 1, and a push that throws leaves
                // the slot at 0.
                slot = std::uint32_t(entries_.size());
            }
            entries_[slot - 1].pixels += (end - at) / 3;
            at = end;
        }
        return true;
    });
    return !stopped;
}

void ColourCensus::clear()
{
    // The entries name the slots in use, so only those are zeroed, and this must come before
    // entries_ is emptied.
    for (const Entry& e : entries_)
        index_.get()[keyOf(e.colour)] = 0;
    entries_.clear();
}

} // namespace vantrel
