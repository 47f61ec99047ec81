#include "SimilarPass.h"

#include "MappingGuard.h"
#include "PixelChunk.h"
#include "RowShares.h"
#include "ThreadShares.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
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
// of a photo or of noise pass; beyond it each pixel's colour is looked up
// in the cells of the colours within reach (ReachCells), whatever their
// number.
constexpr std::size_t kVectorEntries = 2;

// Parts of the rows a thread of a pass takes in turn (see inRowParts).
constexpr unsigned kPartsAThread = 8;

// Which entries reach the colours of each cell of 4 x 4 x 4 colours: one
// byte a cell, 256 KiB in all, which stays in a processor's second cache
// where a set of every colour (2 MiB) would not. Most pixels of a photo or
// of noise lie in cells that no entry reaches, and are done with one look
// up; the others are measured against the few entries that reach their
// cell.
class ReachCells {
public:
    // No entry reaches any colour of the cell.
    static constexpr std::uint8_t kNone = 0;
    // More kinds of cells than a byte names: each colour is judged against
    // every entry.
    static constexpr std::uint8_t kEvery = 255;

    // The cells of one byte: the entries that reach some of their colours,
    // in order, members [first, first + count) of members(); `whole` when
    // it is one entry and it reaches every colour of them.
    struct Kind {
        std::uint32_t first = 0, count = 0;
        bool whole = false;
    };

    explicit ReachCells(const SimilarColours& similar) : cells_(kCells, kNone), kinds_(1)
    {
        const auto& entries = similar.map().entries();
        const int steps = similar.reachSteps();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // The kind a cell of each kind becomes once entry k reaches
            // into it too; 0 while not yet made. A cell of no kind becomes
            // one of two: k reaching all of it, or part.
            std::array<std::uint8_t, 256> joined{};
            std::uint8_t whole = kNone, part = kNone;
            const Bgr f = entries[k].from;
            const Span b = span(f.b, steps), g = span(f.g, steps), r = span(f.r, steps);
            for (int cr = r.first; cr <= r.last; ++cr)
                for (int cg = g.first; cg <= g.last; ++cg)
                    for (int cb = b.first; cb <= b.last; ++cb) {
                        const std::int32_t nearest = b.nearest[std::size_t(cb)] + g.nearest[std::size_t(cg)]
                            + r.nearest[std::size_t(cr)];
                        if (nearest > similar.reach())
                            continue;
                        std::uint8_t& cell = cells_[std::size_t(cb) | std::size_t(cg) << 6 | std::size_t(cr) << 12];
                        if (cell == kEvery)
                            continue;
                        if (cell == kNone) {
                            const std::int32_t farthest = b.farthest[std::size_t(cb)] + g.farthest[std::size_t(cg)]
                                + r.farthest[std::size_t(cr)];
                            std::uint8_t& kind = farthest <= similar.reach() ? whole : part;
                            if (kind == kNone)
                                kind = newKind(kNone, std::uint32_t(k), &kind == &whole);
                            cell = kind;
                        } else {
                            if (joined[cell] == kNone)
                                joined[cell] = newKind(cell, std::uint32_t(k), false);
                            cell = joined[cell];
                        }
                    }
        }
        for (std::size_t i = 0; i < kCells; ++i)
            if (cells_[i] != kNone)
                reached_[i >> 6] |= std::uint64_t(1) << (i & 63);
    }

    // The cell of a colour as a key (blue lowest): 0 to kCells - 1.
    static constexpr std::size_t kCells = std::size_t(1) << 18;
    static std::uint32_t cellOf(std::uint32_t key) { return (key >> 2 & 0x3F) | (key >> 4 & 0xFC0) | (key >> 6 & 0x3F000); }
    std::uint8_t at(std::uint32_t cell) const { return cells_[cell]; }
    // One bit a cell, set for those that any entry reaches: an eighth of
    // the cells' bytes, for the nearest cache.
    using CellBits = std::array<std::uint64_t, kCells / 64>;
    const CellBits& reached() const { return reached_; }
    static bool has(const CellBits& bits, std::uint32_t cell) { return bits[cell >> 6] >> (cell & 63) & 1; }
    std::uint8_t of(std::uint32_t key) const { return at(cellOf(key)); }
    // For a cell neither kNone nor kEvery.
    const Kind& kind(std::uint8_t cell) const { return kinds_[cell]; }
    const std::uint32_t* members() const { return members_.data(); }

private:
    static constexpr int kSide = 4;
    // Along one channel, the cells within `steps` of v, and the nearest
    // and farthest squared distance from v of the values of each.
    struct Span {
        int first, last;
        std::array<std::int32_t, 256 / kSide> nearest, farthest;
    };
    static Span span(int v, int steps)
    {
        Span sp{std::max(0, v - steps) / kSide, std::min(255, v + steps) / kSide, {}, {}};
        for (int c = sp.first; c <= sp.last; ++c) {
            const int low = c * kSide, high = low + kSide - 1;
            const int nearest = v < low ? low - v : v > high ? v - high : 0;
            const int farthest = std::max(v - low, high - v);
            sp.nearest[std::size_t(c)] = nearest * nearest;
            sp.farthest[std::size_t(c)] = farthest * farthest;
        }
        return sp;
    }

    // A kind of the entries of `of` and entry k after them; kEvery when a
    // byte names no more.
    std::uint8_t newKind(std::uint8_t of, std::uint32_t k, bool whole)
    {
        if (kinds_.size() >= kEvery)
            return kEvery;
        const Kind& old = kinds_[of];
        Kind kind{std::uint32_t(members_.size()), old.count + 1, whole};
        for (std::uint32_t i = 0; i < old.count; ++i)
            members_.push_back(members_[old.first + i]);
        members_.push_back(k);
        kinds_.push_back(kind);
        return std::uint8_t(kinds_.size() - 1);
    }

    std::vector<std::uint8_t> cells_;
    CellBits reached_{};
    std::vector<Kind> kinds_;
    std::vector<std::uint32_t> members_;
};

// A stored pixel read as one number (blue lowest) as a ColourValue (red
// lowest).
inline ColourValue colourOfKey(std::uint32_t key) { return __builtin_bswap32(key) >> 8; }
// And back.
inline std::uint32_t keyOfColour(ColourValue c) { return __builtin_bswap32(c) >> 8; }

// Counts the pixels of the listed colours, into slots of its own
// (ListedColours::slotOf): one for each thread of a pass. Before a pixel's
// colour is looked up among them, the cell of 4 x 4 x 4 colours it lies
// in is (see ReachCells), in a set of the cells that hold listed colours,
// small enough for a processor's nearest cache.
class ListedTally {
public:
    explicit ListedTally(const ListedColours& listed) : listed_(listed)
    {
        listed.forEach([&](ColourValue c) {
            const std::uint32_t cell = ReachCells::cellOf(keyOfColour(c));
            cells_[cell >> 6] |= std::uint64_t(1) << (cell & 63);
        });
    }

    // The cells that hold listed colours.
    const ReachCells::CellBits& cells() const { return cells_; }
    // Adds `count` pixels of colour `key`, listed or not.
    void add(std::uint32_t key, std::int64_t count)
    {
        if (key != key_) {
            key_ = key;
            slot_ = ReachCells::has(cells_, ReachCells::cellOf(key)) ? listed_.slotIfListed(colourOfKey(key)) : -1;
        }
        if (slot_ >= 0)
            slots_[std::size_t(slot_)] += count;
    }
    void addRow(const std::uint8_t* row, std::int32_t width)
    {
        for (std::int32_t x = 0; x + 1 < width; ++x) {
            std::uint32_t key;
            std::memcpy(&key, row + std::int64_t(x) * kPixelBytes, sizeof key);
            add(key & 0xFFFFFF, 1);
        }
        add(keyAt(row + std::int64_t(width - 1) * kPixelBytes), 1);
    }
    void addInto(ListedColours& listed) const
    {
        for (int slot = 0; slot < ListedColours::kSlots; ++slot)
            if (slots_[std::size_t(slot)] != 0)
                listed.addPixelsAt(slot, slots_[std::size_t(slot)]);
    }

private:
    const ListedColours& listed_;
    std::uint32_t key_ = kNoKey;
    int slot_ = -1;
    ReachCells::CellBits cells_{};
    std::array<std::int64_t, ListedColours::kSlots> slots_{};
};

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
    SimilarWalk(const SimilarColours& similar, const ReachCells* cells, Record& record, ListedTally* tally)
        : similar_(similar), cells_(cells), record_(record), tally_(tally)
    {
        if (cells) {
            heeded_ = std::make_unique<ReachCells::CellBits>(cells->reached());
            if (tally)
                for (std::size_t i = 0; i < heeded_->size(); ++i)
                    (*heeded_)[i] |= tally->cells()[i];
        }
#ifdef __SSE2__
        vectors_ = !cells;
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
        for (std::int32_t r = first; r < end; ++r) {
            std::uint8_t* bytes = g.row(file, r);
            row(bytes, g.RowBytes, width * (r - first));
            // The cells' walk counts as it goes.
            if (tally_ && !cells_)
                tally_->addRow(bytes, g.width());
        }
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
        if (cells_) {
            cellRow(bytes, rowBytes / kPixelBytes, first);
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

    // Whether the sixteen pixels at `at` are all of the colour of the one
    // after them (which must lie in the row).
    static bool sameAsNext(const std::uint8_t* at)
    {
#ifdef __SSE2__
        unsigned same = 0xFFFF;
        for (int i = 0; i < chunk::kBytes; i += chunk::kVectorBytes) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + kPixelBytes));
            same &= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
        }
        return same == 0xFFFF;
#else
        return std::memcmp(at, at + kPixelBytes, chunk::kBytes) == 0;
#endif
    }

    // What `key` becomes through entry k, the nearest to it (-1 for none):
    // kUnchanged when it stays as it is; counting what is reached, any
    // other value for a colour within reach.
    std::uint32_t resultThrough(std::uint32_t key, int k) const
    {
        if (k < 0)
            return SimilarColours::kUnchanged;
        if constexpr (reached)
            return 0;
        const std::uint32_t result = similar_.resultOf(key, k);
        return result == key ? SimilarColours::kUnchanged : result;
    }

    // What `key` becomes, given its cell: the nearest of the entries that
    // reach into the cell (the first on a tie), none reaching it at all.
    std::uint32_t judgeInCell(std::uint32_t key, std::uint8_t cell) const
    {
        if (cell == ReachCells::kNone)
            return SimilarColours::kUnchanged;
        if (cell == ReachCells::kEvery)
            return judge(key);
        const ReachCells::Kind& kind = cells_->kind(cell);
        const std::uint32_t* members = cells_->members() + kind.first;
        int best = int(members[0]);
        if (!kind.whole) {
            best = -1;
            std::int32_t bestDistance = similar_.reach() + 1;
            for (std::uint32_t i = 0; i < kind.count; ++i) {
                const std::int32_t d = similar_.distance(key, int(members[i]));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = int(members[i]);
                }
            }
        }
        return resultThrough(key, best);
    }

    // A row through the cells of the colours within reach, sixteen pixels
    // at a time: whether each of the sixteen needs a further look (its cell
    // within reach, or holding colours the tally counts) is found for all
    // of them first, with no branch on the answers, and then only those
    // are looked at, one after the other: on noise, where a pixel's cell is
    // a coin toss, a wrong guess costs once a chunk instead of at most
    // pixels. Neighbours of one colour are recorded as one run, then
    // written. With a tally, each pixel is counted as the pass leaves it.
    void cellRow(std::uint8_t* bytes, std::int32_t width, std::int64_t first)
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
            if (tally_)
                tally_->add(runResult, runLength);
            runLength = 0;
        };
        // `count` pixels of colour `key` from x on, in cell `cellIndex`.
        const auto lookAt = [&](std::int32_t x, std::uint32_t key, std::uint32_t cellIndex, std::int32_t count) {
            if (key != judged_.key)
                judged_ = {key, judgeInCell(key, cells_->at(cellIndex))};
            if (judged_.result == SimilarColours::kUnchanged) {
                if (tally_)
                    tally_->add(key, count);
                return;
            }
            const std::int64_t index = first + x;
            if (runLength > 0 && key == runKey && runStart + runLength == index) {
                runLength += count;
            } else {
                flush();
                runStart = index;
                runLength = count;
                runKey = key;
                runResult = judged_.result;
            }
        };
        const auto keyOf = [&](std::int32_t x) {
            // Four bytes at once, but for the row's last pixel, whose fourth
            // may lie past the file.
            std::uint32_t key;
            if (x + 1 < width) {
                std::memcpy(&key, bytes + std::int64_t(x) * kPixelBytes, sizeof key);
                return key & 0xFFFFFF;
            }
            return keyAt(bytes + std::int64_t(x) * kPixelBytes);
        };
        constexpr std::int32_t kChunk = 16;
        std::int32_t x = 0;
        for (; x + kChunk < width; x += kChunk) {
            // Sixteen pixels of one colour, as drawings have them: at once.
            if (sameAsNext(bytes + std::int64_t(x) * kPixelBytes)) {
                const std::uint32_t key = keyOf(x);
                lookAt(x, key, ReachCells::cellOf(key), kChunk);
                continue;
            }
            std::array<std::uint32_t, kChunk> keys, cells;
            std::uint32_t heeded = 0;
            for (int i = 0; i < kChunk; ++i) {
                keys[std::size_t(i)] = keyOf(x + i);
                cells[std::size_t(i)] = ReachCells::cellOf(keys[std::size_t(i)]);
                heeded |= std::uint32_t(ReachCells::has(*heeded_, cells[std::size_t(i)])) << i;
            }
            for (std::uint32_t left = heeded; left != 0; left &= left - 1) {
                const auto i = std::size_t(__builtin_ctz(left));
                lookAt(x + std::int32_t(i), keys[i], cells[i], 1);
            }
        }
        for (; x < width; ++x) {
            const std::uint32_t key = keyOf(x);
            lookAt(x, key, ReachCells::cellOf(key), 1);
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
        return resultThrough(key, best);
    }
#endif

    const SimilarColours& similar_;
    const ReachCells* cells_;
    Record& record_;
    ListedTally* tally_;
    // The cells whose pixels the cells' walk looks at further: those within
    // reach, and those that hold colours the tally counts.
    std::unique_ptr<ReachCells::CellBits> heeded_;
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
void walkSimilar(const MappedFile& file, const Geometry& g, const SimilarColours& similar, const ReachCells* cells,
                 std::int32_t first, std::int32_t end, Record&& record, ListedTally* tally = nullptr)
{
    SimilarWalk<write, std::remove_reference_t<Record>, reached> walk(similar, cells, record, tally);
    walk.rows(file, g, first, end);
}

// The cells of the colours within reach, for more entries than the
// vectors take (or without vectors); null for the vectors.
std::unique_ptr<ReachCells> reachCellsFor(const SimilarColours& similar)
{
#ifdef __SSE2__
    if (similar.map().size() <= kVectorEntries)
        return nullptr;
#endif
    return std::make_unique<ReachCells>(similar);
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

// Runs work(i) for each share of the record, the shares handed out to a
// few threads, each guarding the mapping; a file cut short under any is a
// BitmapError once all ended.
template <typename Work>
void inRecordedShares(const MappedFile& file, const SimilarRecord& record, Work&& work)
{
    constexpr unsigned kMostThreads = 16;
    const unsigned shares = unsigned(record.shares.size());
    const unsigned threads = std::min(shares, std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
    std::atomic<unsigned> next{0};
    std::vector<char> complete(threads, 0);
    runShares(threads, [&](unsigned t) {
        complete[t] = guardRange(file.data(), std::size_t(file.size()), [&] {
            for (unsigned i; (i = next.fetch_add(1, std::memory_order_relaxed)) < shares;)
                work(i);
        });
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

std::int64_t similarPass(MappedFile& file, const Geometry& g, const SimilarColours& similar, SimilarRecord* record,
                         ListedColours* listed)
{
    if (record)
        record->shares.clear();
    if (similar.map().empty() || !g.hasPixels())
        return 0;
    // The rows in a few parts a thread, each to whichever thread is free;
    // the record keeps what each part rewrote.
    const unsigned threads = rowShares(g, g.ImgHeight);
    const unsigned shares = threads == 1 ? 1 : unsigned(std::min<std::int64_t>(g.ImgHeight, threads * kPartsAThread));
    std::vector<std::int64_t> counts(shares, 0);
    const std::unique_ptr<ReachCells> cells = reachCellsFor(similar);
    std::vector<std::unique_ptr<ListedTally>> tallies(listed ? threads : 0);
    for (std::unique_ptr<ListedTally>& tally : tallies)
        tally = std::make_unique<ListedTally>(*listed);
    const auto tallyOf = [&](unsigned t) { return listed ? tallies[t].get() : nullptr; };
    if (!record) {
        inRowParts(file, 0, g.ImgHeight, shares, threads, [&](unsigned t, unsigned i, std::int32_t from, std::int32_t to) {
            std::int64_t count = 0;
            walkSimilar<true>(
                file, g, similar, cells.get(), from, to, [&](std::int64_t, std::int64_t n, std::uint32_t) { count += n; },
                tallyOf(t));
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
        inRowParts(file, 0, g.ImgHeight, shares, threads, [&](unsigned t, unsigned i, std::int32_t from, std::int32_t to) {
            SimilarRecord::Share& s = record->shares[i];
            std::int64_t count = 0;
            try {
                // Each pixel is recorded before it is written: its colour
                // first, so that a set that cannot grow leaves no pixel
                // written without its colour.
                walkSimilar<true>(
                    file, g, similar, cells.get(), from, to,
                    [&](std::int64_t index, std::int64_t n, std::uint32_t key) {
                        s.colours.add(key, n);
                        s.pixels.addRun(index, n);
                        count += n;
                    },
                    tallyOf(t));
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
    for (const std::unique_ptr<ListedTally>& tally : tallies)
        tally->addInto(*listed);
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
    const std::unique_ptr<ReachCells> cells = reachCellsFor(similar);
    inRowShares(file, 0, g.ImgHeight, shares, [&](unsigned i, std::int32_t from, std::int32_t to) {
        std::int64_t count = 0;
        const auto add = [&](std::int64_t, std::int64_t n, std::uint32_t) { count += n; };
        if (counted == Counted::Reached)
            walkSimilar<false, true>(file, g, similar, cells.get(), from, to, add);
        else
            walkSimilar<false>(file, g, similar, cells.get(), from, to, add);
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
