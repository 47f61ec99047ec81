#include "ColourMapPass.h"

#include "PixelChunk.h"
#include "ReplacePass.h"
#include "RowShares.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

using chunk::kPixelBytes;

// Up to this many colours are compared a vector at a time, each against
// every chunk; beyond it a pixel's colour is looked up instead.
constexpr std::size_t kVectorEntries = 8;

// An entry that changes something (from != to), with its place in the map.
struct Active {
    Bgr from, to;
    std::size_t entry;
};

// A pixel's three bytes as one number, for the lookup.
inline std::uint32_t keyAt(const std::uint8_t* pixel)
{
    return std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
}
inline std::uint32_t keyOf(Bgr c) { return std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16; }

// The colours of many entries: one bit for each of the 2^24 colours, set
// for a `from`, so that most pixels are passed over after one test, then
// the entry found by a binary search.
class Lookup {
public:
    explicit Lookup(const std::vector<Active>& active) : present_((std::size_t(1) << 24) / 64, 0)
    {
        for (std::size_t k = 0; k < active.size(); ++k) {
            const std::uint32_t key = keyOf(active[k].from);
            present_[key >> 6] |= std::uint64_t(1) << (key & 63);
            sorted_.push_back({key, std::uint32_t(k)});
        }
        std::sort(sorted_.begin(), sorted_.end());
    }
    bool mayHold(std::uint32_t key) const { return present_[key >> 6] >> (key & 63) & 1; }
    // The active entry of a key that mayHold() said is there.
    std::size_t entryOf(std::uint32_t key) const
    {
        const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<std::uint32_t, std::uint32_t>{key, 0});
        return found->second;
    }

private:
    std::vector<std::uint64_t> present_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted_;
};

// What the row functions need of the map, made before the walk.
struct Plan {
    const std::vector<Active>& active;
#ifdef __SSE2__
    std::array<chunk::Chunk, kVectorEntries> fromChunks{}, toChunks{};
#endif
    const Lookup* lookup; // for more than kVectorEntries entries
};

// A few entries: each chunk compared with every `from` before any pixel of
// it is written, so that no pixel is mapped twice. `first` is the index of
// the row's first pixel; record(k, start, n) takes each run rewritten by
// active entry k before it is written, so that a record that fails (out of
// memory) leaves no rewritten pixel out of the sets.
template <typename Record>
std::int64_t mapRowByVectors(std::uint8_t* row, std::int32_t rowBytes, const Plan& plan, std::int64_t first,
                             Record& record)
{
    const std::size_t n = plan.active.size();
    std::int64_t count = 0;
    std::int64_t at = 0;
#ifdef __SSE2__
    for (; at + chunk::kBytes <= rowBytes; at += chunk::kBytes) {
        const chunk::Chunk pixels = chunk::Chunk::load(row + at);
        std::uint64_t matches[kVectorEntries];
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < n; ++k) {
            matches[k] = pixels.pixelsOf(plan.fromChunks[k]);
            any |= matches[k];
        }
        if (any == 0)
            continue;
        const std::int64_t pixel = first + at / kPixelBytes;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t m = matches[k];
            if (m == chunk::kPixelStarts) {
                record(k, pixel, chunk::kPixels);
                plan.toChunks[k].store(row + at);
                count += chunk::kPixels;
                break;
            }
            for (std::uint64_t left = m; left != 0; left &= left - 1) {
                const int byte = __builtin_ctzll(left);
                record(k, pixel + byte / kPixelBytes, 1);
                plan.active[k].to.putAt(row + at + byte);
                ++count;
            }
        }
    }
#endif
    for (; at < rowBytes; at += kPixelBytes) {
        for (std::size_t k = 0; k < n; ++k) {
            if (plan.active[k].from.isAt(row + at)) {
                record(k, first + at / kPixelBytes, 1);
                plan.active[k].to.putAt(row + at);
                ++count;
                break;
            }
        }
    }
    return count;
}

template <typename Record>
std::int64_t mapRowByLookup(std::uint8_t* row, std::int32_t rowBytes, const Plan& plan, std::int64_t first,
                            Record& record)
{
    std::int64_t count = 0;
    // A pixel of the colour before it is judged as that one was: pictures
    // hold runs of one colour.
    std::uint32_t lastKey = keyAt(row) ^ 1;
    bool mapped = false;
    std::size_t k = 0;
    for (std::int64_t at = 0; at < rowBytes; at += kPixelBytes) {
        const std::uint32_t key = keyAt(row + at);
        if (key != lastKey) {
            lastKey = key;
            mapped = plan.lookup->mayHold(key);
            if (mapped)
                k = plan.lookup->entryOf(key);
        }
        if (!mapped)
            continue;
        record(k, first + at / kPixelBytes, 1);
        plan.active[k].to.putAt(row + at);
        ++count;
    }
    return count;
}

template <typename Record>
std::int64_t mapRows(MappedFile& file, const Geometry& g, const Plan& plan, std::int32_t from, std::int32_t to,
                     Record& record)
{
    std::int64_t count = 0;
    const std::int64_t stride = g.stride(), width = g.width();
    for (std::int32_t r = from; r < to; ++r) {
        std::uint8_t* row = file.data(Geometry::kPixelArrayOffset + stride * r);
        count += plan.lookup ? mapRowByLookup(row, g.RowBytes, plan, width * r, record)
                             : mapRowByVectors(row, g.RowBytes, plan, width * r, record);
    }
    return count;
}

std::int64_t sumOf(const std::vector<std::int64_t>& counts)
{
    std::int64_t total = 0;
    for (const std::int64_t c : counts)
        total += c;
    return total;
}

} // namespace

std::int64_t colourMapPass(MappedFile& file, const Geometry& g, const ColourMap& map, std::vector<PixelSet>* rewritten)
{
    std::vector<Active> active;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (!(map.entries()[i].from == map.entries()[i].to))
            active.push_back({map.entries()[i].from, map.entries()[i].to, i});
    if (active.empty() || !g.hasPixels())
        return 0;

    std::optional<Lookup> lookup;
    if (active.size() > kVectorEntries)
        lookup.emplace(active);
    Plan plan{active, {}, {}, lookup ? &*lookup : nullptr};
#ifdef __SSE2__
    for (std::size_t k = 0; k < active.size() && k < kVectorEntries; ++k) {
        plan.fromChunks[k] = chunk::Chunk::filledWith(active[k].from);
        plan.toChunks[k] = chunk::Chunk::filledWith(active[k].to);
    }
#endif

    unsigned shares = rowShares(g, g.ImgHeight);
    if (!rewritten) {
        std::vector<std::int64_t> counts(shares, 0);
        const auto record = [](std::size_t, std::int64_t, std::int64_t) {};
        inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
            counts[i] = mapRows(file, g, plan, from, to, record);
        });
        return sumOf(counts);
    }

    // Each share records into sets of its own, joined in walk order once
    // all have ended. A set may hold a bit for every pixel of the picture,
    // so few shares record at once.
    constexpr unsigned kMostRecordingShares = 4;
    shares = std::min(shares, kMostRecordingShares);
    std::vector<std::int64_t> counts(shares, 0);
    std::vector<std::vector<PixelSet>> shareSets(shares, std::vector<PixelSet>(active.size(), PixelSet(g.pixelCount())));
    std::vector<char> outOfMemory(shares, 0);
    inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
        std::vector<PixelSet>& sets = shareSets[i];
        const auto record = [&sets](std::size_t k, std::int64_t start, std::int64_t n) { sets[k].addRun(start, n); };
        try {
            counts[i] = mapRows(file, g, plan, from, to, record);
        } catch (const std::bad_alloc&) {
            outOfMemory[i] = 1;
        }
    });
    // Out of memory: every pixel rewritten is in its share's sets, which
    // put the rows back as they were.
    const auto paintBack = [&] {
        for (const std::vector<PixelSet>& sets : shareSets)
            for (std::size_t k = 0; k < active.size(); ++k)
                paintPass(file, g, sets[k], active[k].from);
    };
    if (std::find(outOfMemory.begin(), outOfMemory.end(), 1) != outOfMemory.end()) {
        paintBack();
        throw std::bad_alloc();
    }
    try {
        for (std::size_t k = 0; k < active.size(); ++k) {
            PixelSet& into = (*rewritten)[active[k].entry];
            for (const std::vector<PixelSet>& sets : shareSets)
                sets[k].forEachRun([&](std::int64_t start, std::int64_t n) { into.addRun(start, n); });
        }
    } catch (const std::bad_alloc&) {
        paintBack();
        for (PixelSet& set : *rewritten)
            set = PixelSet(g.pixelCount());
        throw;
    }
    return sumOf(counts);
}
} // namespace vantrel
