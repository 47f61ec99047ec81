#include "SimilarPass.h"

#include "MappingGuard.h"
#include "PixelChunk.h"
#include "RowShares.h"
#include "ThreadShares.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace vantrel {

namespace {

using chunk::kPixelBytes;

// No colour: a key holds 24 bits.
constexpr std::uint32_t kNoKey = 0xFFFFFFFF;

inline void put(std::uint8_t* pixel, std::uint32_t key)
{
    pixel[0] = std::uint8_t(key);
    pixel[1] = std::uint8_t(key >> 8);
    pixel[2] = std::uint8_t(key >> 16);
}

inline std::uint32_t keyAt(const std::uint8_t* pixel)
{
    return std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
}

// Up to this many colours are first tested a vector at a time against
// the box around each (every channel within the reach), which few pixels
// of a photo or of noise pass; beyond it each pixel is looked up in the
// set of the colours within reach (ReachSet), whatever their number.
constexpr std::size_t kVectorEntries = 2;

// The colours within reach of any entry: one bit for each of the 2^24
// colours (by ColourValue, red lowest, so that a run of red is a run of
// bits), set a run of red at a time over the ball around each entry.
class ReachSet {
public:
    explicit ReachSet(const SimilarColours& similar) : words_((std::size_t(1) << 24) / 64, 0)
    {
        for (const ColourMap::Entry& e : similar.map().entries())
            similar.forEachRunWithinReach(e.from, [this](int g, int b, int firstRed, int lastRed) {
                const ColourValue base = ColourValue(g) << 8 | ColourValue(b) << 16;
                setRun(base | ColourValue(firstRed), base | ColourValue(lastRed));
            });
    }
    bool has(ColourValue c) const { return words_[c >> 6] >> (c & 63) & 1; }
    const std::uint64_t* wordOf(ColourValue c) const { return words_.data() + (c >> 6); }

private:
    void setRun(ColourValue first, ColourValue last)
    {
        for (ColourValue w = first >> 6; w <= last >> 6; ++w) {
            std::uint64_t bits = ~std::uint64_t(0);
            if (w == first >> 6)
                bits &= ~std::uint64_t(0) << (first & 63);
            if (w == last >> 6 && (last & 63) != 63)
                bits &= (std::uint64_t(1) << ((last & 63) + 1)) - 1;
            words_[w] |= bits;
        }
    }

    std::vector<std::uint64_t> words_;
};

// A stored pixel read as one number (blue lowest) as a ColourValue (red
// lowest).
inline ColourValue colourOfKey(std::uint32_t key) { return (key & 0xFF) << 16 | (key & 0xFF00) | (key >> 16 & 0xFF); }

// How many pixels ahead the set's word is fetched.
constexpr int kAhead = 64;

// The last colour judged, and what it becomes: pictures hold runs of one
// colour.
struct Judged {
    std::uint32_t key = kNoKey;
    std::uint32_t result = SimilarColours::kUnchanged;
};

// The walk of rows [first, end) of `g`: each pixel the replacement
// changes is rewritten when `write`, and told to record(index, count, key)
// before, `count` neighbours of colour `key` at once where they come so,
// the index counted from the first pixel of row `first`. With `reached`
// (and not `write`), every pixel within reach is told, changed or not.
template <bool write, typename Record, bool reached = false>
class SimilarWalk {
public:
    SimilarWalk(const SimilarColours& similar, const ReachSet* reachSet, Record& record)
        : similar_(similar), reachSet_(reachSet), record_(record)
    {
#ifdef __SSE2__
        vectors_ = !reachSet;
        if (vectors_) {
            for (const ColourMap::Entry& e : similar.map().entries())
                from_.push_back(chunk::Chunk::filledWith(e.from));
            steps_ = _mm_set1_epi8(char(std::min(255, similar.reachSteps())));
        }
#endif
    }

    void rows(const MappedFile& file, const Geometry& g, std::int32_t first, std::int32_t end)
    {
        const std::int64_t width = g.width();
        for (std::int32_t r = first; r < end; ++r)
            row(g.row(file, r), g.RowBytes, width * (r - first));
    }

private:
    // What a colour becomes, or kUnchanged; counting what is reached, any
    // other value for a colour within reach.
    std::uint32_t judge(std::uint32_t key) const
    {
        if constexpr (reached)
            return similar_.reaches(key) ? 0 : SimilarColours::kUnchanged;
        else
            return similar_.rewrite(key);
    }

    void rewrite(std::uint8_t* pixel, std::int64_t index, std::int64_t count, std::uint32_t key, std::uint32_t result)
    {
        record_(index, count, key);
        if constexpr (write)
            for (std::int64_t i = 0; i < count; ++i)
                put(pixel + i * kPixelBytes, result);
    }

    // A pixel on its own.
    void pixel(std::uint8_t* at, std::int64_t index)
    {
        const std::uint32_t key = keyAt(at);
        if (key != judged_.key)
            judged_ = {key, judge(key)};
        if (judged_.result != SimilarColours::kUnchanged)
            rewrite(at, index, 1, key, judged_.result);
    }

    void row(std::uint8_t* bytes, std::int32_t rowBytes, std::int64_t first)
    {
        if (reachSet_) {
            setRow(bytes, rowBytes / kPixelBytes, first);
            return;
        }
        std::int32_t at = 0;
#ifdef __SSE2__
        if (vectors_)
            at = vectorRow(bytes, rowBytes, first);
#endif
        for (; at < rowBytes; at += kPixelBytes)
            pixel(bytes + at, first + at / kPixelBytes);
    }

    // A row through the set of colours within reach: each pixel one look
    // up (fetched ahead, the set being larger than the nearest caches),
    // neighbours of one colour recorded as one run and then written.
    void setRow(std::uint8_t* bytes, std::int32_t width, std::int64_t first)
    {
        std::int64_t runStart = 0, runLength = 0;
        std::uint32_t runKey = 0, runResult = 0;
        const auto flush = [&] {
            if (runLength == 0)
                return;
            record_(runStart, runLength, runKey);
            if constexpr (write)
                for (std::int64_t i = runStart - first, end = i + runLength; i < end; ++i)
                    put(bytes + i * kPixelBytes, runResult);
            runLength = 0;
        };
        const std::int32_t fetched = std::max(0, width - 1 - kAhead);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = bytes + std::int64_t(x) * kPixelBytes;
            std::uint32_t key;
            if (x + 1 < width) {
                std::memcpy(&key, p, sizeof key);
                key &= 0xFFFFFF;
                if (x < fetched) {
                    std::uint32_t ahead;
                    std::memcpy(&ahead, p + kAhead * kPixelBytes, sizeof ahead);
                    __builtin_prefetch(reachSet_->wordOf(colourOfKey(ahead & 0xFFFFFF)));
                }
            } else {
                key = keyAt(p);
            }
            if (key != judged_.key)
                judged_ = {key, reachSet_->has(colourOfKey(key)) ? judge(key) : SimilarColours::kUnchanged};
            if (judged_.result == SimilarColours::kUnchanged) {
                flush();
                continue;
            }
            const std::int64_t index = first + x;
            if (runLength > 0 && key == runKey && runStart + runLength == index) {
                ++runLength;
            } else {
                flush();
                runStart = index;
                runLength = 1;
                runKey = key;
                runResult = judged_.result;
            }
        }
        flush();
    }

#ifdef __SSE2__
    // The whole chunks of a row; returns where they end.
    std::int32_t vectorRow(std::uint8_t* bytes, std::int32_t rowBytes, std::int64_t first)
    {
        const std::size_t n = from_.size();
        std::int32_t at = 0;
        for (; at + chunk::kBytes <= rowBytes; at += chunk::kBytes) {
            const chunk::Chunk pixels = chunk::Chunk::load(bytes + at);
            std::uint64_t near[kVectorEntries];
            std::uint64_t any = 0;
            for (std::size_t k = 0; k < n; ++k) {
                near[k] = pixels.pixelsNear(from_[k], steps_);
                any |= near[k];
            }
            if (any == 0)
                continue;
            const std::int64_t index = first + at / kPixelBytes;
            if (any == chunk::kPixelStarts && wholeChunk(bytes + at, pixels, index))
                continue;
            for (std::uint64_t left = any; left != 0; left &= left - 1) {
                const int byte = __builtin_ctzll(left);
                std::uint8_t* p = bytes + at + byte;
                const std::uint32_t key = keyAt(p);
                if (key != judged_.key)
                    judged_ = {key, resultAmong(key, near, n, byte)};
                if (judged_.result != SimilarColours::kUnchanged)
                    rewrite(p, index + byte / kPixelBytes, 1, key, judged_.result);
            }
        }
        return at;
    }

    // Sixteen pixels of one colour, as blocks of a drawing have them:
    // judged and written at once. False when they are not of one colour.
    bool wholeChunk(std::uint8_t* at, const chunk::Chunk& pixels, std::int64_t index)
    {
        const std::uint32_t key = keyAt(at);
        if (key != chunkKey_) {
            chunkKey_ = key;
            chunkOfKey_ = chunk::Chunk::filledWith(SimilarColours::bgrOf(key));
            if (key != judged_.key)
                judged_ = {key, judge(key)};
            chunkResult_ = judged_.result;
            if (chunkResult_ != SimilarColours::kUnchanged)
                chunkOfResult_ = chunk::Chunk::filledWith(SimilarColours::bgrOf(chunkResult_));
        }
        if (pixels.pixelsOf(chunkOfKey_) != chunk::kPixelStarts)
            return false;
        if (chunkResult_ != SimilarColours::kUnchanged) {
            record_(index, chunk::kPixels, key);
            if constexpr (write)
                chunkOfResult_.store(at);
        }
        return true;
    }

    // What `key` becomes: the nearest of the entries whose box holds it
    // (bit `byte` of their tests), the first on a tie; the others are out
    // of reach.
    std::uint32_t resultAmong(std::uint32_t key, const std::uint64_t* near, std::size_t n, int byte) const
    {
        const int b = int(key & 0xFF), g = int(key >> 8 & 0xFF), r = int(key >> 16);
        const auto& entries = similar_.map().entries();
        int best = -1;
        std::int32_t bestDistance = similar_.reach() + 1;
        for (std::size_t k = 0; k < n; ++k) {
            if ((near[k] >> byte & 1) == 0)
                continue;
            const Bgr f = entries[k].from;
            const int db = b - f.b, dg = g - f.g, dr = r - f.r;
            const std::int32_t d = db * db + dg * dg + dr * dr;
            if (d < bestDistance) {
                bestDistance = d;
                best = int(k);
            }
        }
        if (best < 0)
            return SimilarColours::kUnchanged;
        if constexpr (reached)
            return 0;
        const std::uint32_t result = similar_.resultOf(key, best);
        return result == key ? SimilarColours::kUnchanged : result;
    }
#endif

    const SimilarColours& similar_;
    const ReachSet* reachSet_;
    Record& record_;
    Judged judged_;
#ifdef __SSE2__
    bool vectors_ = false;
    std::vector<chunk::Chunk> from_;
    __m128i steps_{};
    std::uint32_t chunkKey_ = kNoKey;
    std::uint32_t chunkResult_ = SimilarColours::kUnchanged;
    chunk::Chunk chunkOfKey_{}, chunkOfResult_{};
#endif
};

template <bool write, bool reached = false, typename Record>
void walkSimilar(const MappedFile& file, const Geometry& g, const SimilarColours& similar, const ReachSet* reachSet,
                 std::int32_t first, std::int32_t end, Record&& record)
{
    SimilarWalk<write, std::remove_reference_t<Record>, reached> walk(similar, reachSet, record);
    walk.rows(file, g, first, end);
}

// The set of colours within reach, for more entries than the vectors
// take (or without vectors); null for the vectors.
std::unique_ptr<ReachSet> reachSetFor(const SimilarColours& similar)
{
#ifdef __SSE2__
    if (similar.map().size() <= kVectorEntries)
        return nullptr;
#endif
    return std::make_unique<ReachSet>(similar);
}

// Paints the pixels of one share with their old colours.
void putShareBack(MappedFile& file, const Geometry& g, const SimilarRecord::Share& share)
{
    const std::int64_t width = g.width();
    OldColours::Reader colours(share.colours);
    share.pixels.forEachRun([&](std::int64_t start, std::int64_t length) {
        for (std::int64_t i = start, stop = start + length; i < stop; ++i) {
            std::uint8_t* row = g.row(file, share.firstRow + i / width);
            put(row + (i % width) * kPixelBytes, colours.next());
        }
    });
}

// Runs work(i) for each share of the record at once, each guarding the
// mapping; a file cut short under any is a BitmapError once all ended.
template <typename Work>
void inRecordedShares(const MappedFile& file, const SimilarRecord& record, Work&& work)
{
    const unsigned shares = unsigned(record.shares.size());
    std::vector<char> complete(shares, 0);
    runShares(shares, [&](unsigned i) {
        complete[i] = guardRange(file.data(), std::size_t(file.size()), [&] { work(i); });
    });
    if (std::find(complete.begin(), complete.end(), 0) != complete.end())
        throwCutShortWhileMapped(file);
}

} // namespace

std::int64_t SimilarRecord::pixels() const
{
    std::int64_t total = 0;
    for (const Share& s : shares)
        total += s.pixels.size();
    return total;
}

std::int64_t SimilarRecord::bytes() const
{
    std::int64_t total = std::int64_t(shares.capacity() * sizeof(Share));
    for (const Share& s : shares)
        total += s.pixels.bytes() + s.colours.bytes();
    return total;
}

bool SimilarRecord::fits(std::int32_t rowWidth, std::int32_t height) const
{
    if (shares.empty())
        return true;
    if (width != rowWidth)
        return false;
    std::int32_t next = 0;
    for (const Share& s : shares) {
        if (s.firstRow != next || s.endRow <= s.firstRow || s.endRow > height
            || s.pixels.pixelCount() != std::int64_t(s.endRow - s.firstRow) * width
            || s.colours.count() != s.pixels.size())
            return false;
        next = s.endRow;
    }
    return next == height;
}

std::int64_t similarPass(MappedFile& file, const Geometry& g, const SimilarColours& similar, SimilarRecord* record)
{
    if (record)
        record->shares.clear();
    if (similar.map().empty() || !g.hasPixels())
        return 0;
    const unsigned shares = rowShares(g, g.ImgHeight);
    std::vector<std::int64_t> counts(shares, 0);
    const std::unique_ptr<ReachSet> reachSet = reachSetFor(similar);
    if (!record) {
        inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
            std::int64_t count = 0;
            walkSimilar<true>(file, g, similar, reachSet.get(), from, to,
                              [&](std::int64_t, std::int64_t n, std::uint32_t) { count += n; });
            counts[i] = count;
        });
    } else {
        record->width = g.width();
        record->shares.resize(shares);
        for (unsigned i = 0; i < shares; ++i) {
            SimilarRecord::Share& s = record->shares[i];
            s.firstRow = std::int32_t(std::int64_t(g.ImgHeight) * i / shares);
            s.endRow = std::int32_t(std::int64_t(g.ImgHeight) * (i + 1) / shares);
            s.pixels = PixelSet(std::int64_t(s.endRow - s.firstRow) * g.width());
        }
        std::vector<char> outOfMemory(shares, 0);
        inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
            SimilarRecord::Share& s = record->shares[i];
            std::int64_t count = 0;
            try {
                // Each pixel is recorded before it is written: its colour
                // first, so that a set that cannot grow leaves no pixel
                // written without its colour.
                walkSimilar<true>(file, g, similar, reachSet.get(), from, to, [&](std::int64_t index, std::int64_t n, std::uint32_t key) {
                    s.colours.add(key, n);
                    s.pixels.addRun(index, n);
                    count += n;
                });
                counts[i] = count;
            } catch (const std::bad_alloc&) {
                outOfMemory[i] = 1;
            }
        });
        if (std::find(outOfMemory.begin(), outOfMemory.end(), 1) != outOfMemory.end()) {
            putBack(file, g, *record);
            record->shares.clear();
            throw std::bad_alloc();
        }
    }
    std::int64_t total = 0;
    for (const std::int64_t c : counts)
        total += c;
    return total;
}

std::int64_t countSimilar(const MappedFile& file, const Geometry& g, const SimilarColours& similar, Counted counted)
{
    if (similar.map().empty() || !g.hasPixels())
        return 0;
    const unsigned shares = rowShares(g, g.ImgHeight);
    std::vector<std::int64_t> counts(shares, 0);
    const std::unique_ptr<ReachSet> reachSet = reachSetFor(similar);
    inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
        std::int64_t count = 0;
        const auto add = [&](std::int64_t, std::int64_t n, std::uint32_t) { count += n; };
        if (counted == Counted::Reached)
            walkSimilar<false, true>(file, g, similar, reachSet.get(), from, to, add);
        else
            walkSimilar<false>(file, g, similar, reachSet.get(), from, to, add);
        counts[i] = count;
    });
    std::int64_t total = 0;
    for (const std::int64_t c : counts)
        total += c;
    return total;
}

void putBack(MappedFile& file, const Geometry& g, const SimilarRecord& record)
{
    inRecordedShares(file, record, [&](unsigned i) { putShareBack(file, g, record.shares[i]); });
}

} // namespace vantrel
