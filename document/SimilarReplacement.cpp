#include "SimilarReplacement.h"

#include "ColourListing.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "ReachedColours.h"
#include "StepFile.h"
#include "ThreadShares.h"
#include "WorkingCopy.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <exception>
#include <thread>

namespace vantrel {

constinit const EditKind SimilarReplacement::kKind{
    4, [](StepReader& in, std::int64_t pixelCount) -> std::unique_ptr<Edit> { return load(in, pixelCount); }};

namespace {

// One bit for each of the 2^24 colours, for a moment, set by several
// threads at once.
class SharedColourBits {
public:
    SharedColourBits() : words_(PictureColours::kWords, 0) {}
    // Sets `bits` of word `word` (colours word x 64 on); returns those of
    // them that were not set before.
    std::uint64_t set(std::size_t word, std::uint64_t bits)
    {
        return bits & ~std::atomic_ref<std::uint64_t>(words_[word]).fetch_or(bits, std::memory_order_relaxed);
    }
    // Once every thread that sets has ended.
    bool test(ColourValue c) const { return words_[c >> 6] >> (c & 63) & 1; }

private:
    std::vector<std::uint64_t> words_;
};

// Words of a stored list are read a piece at a time, so that a damaged
// count runs into the file's end before it allocates much.
template <typename Word>
std::vector<Word> readWords(StepReader& in, std::int64_t count)
{
    constexpr std::int64_t kPiece = 16 * 1024;
    std::vector<Word> words;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(kPiece, count - done);
        words.resize(std::size_t(done + n));
        in.bytes(words.data() + done, std::size_t(n) * sizeof(Word));
        done += n;
    }
    return words;
}

// The table is listed ahead of the pass from at most this part of the
// picture's pixels (a sixteenth): past it, listing the colours the pass
// will make costs more than a count of the picture after it.
constexpr std::int64_t kListingPart = 16;

} // namespace

SimilarReplacement::CountedTable SimilarReplacement::CountedTable::of(const EditorState& s)
{
    CountedTable t{TableSnapshot::of(s), {}};
    for (int i = 0; i < s.ColorCount; ++i)
        t.pixels.push_back(s.Listed.pixels(entryColour(s, i)));
    return t;
}

void SimilarReplacement::CountedTable::restoreInto(EditorState& s) const
{
    resetTable(s);
    table.restoreInto(s);
    for (int i = 0; i < s.ColorCount; ++i) {
        const ColourValue c = entryColour(s, i);
        s.Listed.insert(c);
        s.Listed.setPixels(c, pixels[std::size_t(i)]);
    }
}

void SimilarReplacement::findTurnedColours(const EditorState& s)
{
    // A colour that goes is one the edit rewrites that no rewritten pixel
    // takes; one that comes is a result the picture did not have. The
    // colours are shared out between threads, each listing its own; the
    // results go into one set, and the thread that puts a result in first
    // tells whether it comes.
    SharedColourBits results;
    // A cache line each: the threads write their own at every colour.
    struct alignas(64) Turned {
        std::vector<ColourValue> gone, came;
        // Results not yet put in the set, all of one word of it: the
        // results of a run of red mostly share one (a flat replacement's
        // plane has one result).
        std::size_t word = 0;
        std::uint64_t bits = 0;
        void putResults(SharedColourBits& into, const PictureColours& present)
        {
            for (std::uint64_t fresh = present.lacking(word, into.set(word, bits)); fresh != 0; fresh &= fresh - 1)
                came.push_back(ColourValue(word << 6 | std::size_t(std::countr_zero(fresh))));
            bits = 0;
        }
    };
    const unsigned threads = threadsForReached(similar_);
    std::vector<Turned> turned(threads);
    forEachReachedAtOnce(s.Present, similar_, threads, [&](unsigned t, ColourValue c, ColourValue result) {
        Turned& mine = turned[t];
        mine.gone.push_back(c);
        if (mine.bits != 0 && result >> 6 != mine.word)
            mine.putResults(results, s.Present);
        mine.word = result >> 6;
        mine.bits |= std::uint64_t(1) << (result & 63);
    });
    for (Turned& mine : turned)
        mine.putResults(results, s.Present);
    coloursRewritten_ = 0;
    for (const Turned& mine : turned)
        coloursRewritten_ += std::int64_t(mine.gone.size());
    // Each thread's list: the colours that went and those that came.
    flipped_.assign(threads, {});
    std::vector<std::exception_ptr> failures(threads);
    runShares(threads, [&](unsigned t) noexcept {
        try {
            std::vector<ColourValue>& gone = turned[t].gone;
            gone.erase(std::remove_if(gone.begin(), gone.end(), [&](ColourValue c) { return results.test(c); }),
                       gone.end());
            gone.insert(gone.end(), turned[t].came.begin(), turned[t].came.end());
            flipped_[t] = std::move(gone);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void SimilarReplacement::flipPresent(EditorState& s) const
{
    // Spans of the lists, flipped by a few threads at once, each taking
    // the next span when it is done; nothing is allocated, so that a
    // failed edit can flip back.
    constexpr std::size_t kSpan = std::size_t(1) << 18;
    constexpr unsigned kMostThreads = 16;
    std::size_t spans = 0;
    for (const std::vector<ColourValue>& piece : flipped_)
        spans += (piece.size() + kSpan - 1) / kSpan;
    const unsigned threads = unsigned(
        std::min<std::size_t>(spans, std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads)));
    std::array<std::int64_t, kMostThreads> changes{};
    std::atomic<std::size_t> next{0};
    runShares(threads, [&](unsigned t) noexcept {
        for (std::size_t span; (span = next.fetch_add(1, std::memory_order_relaxed)) < spans;) {
            // The lists' spans counted in order: find the list of this one.
            std::size_t piece = 0;
            for (; span >= (flipped_[piece].size() + kSpan - 1) / kSpan; ++piece)
                span -= (flipped_[piece].size() + kSpan - 1) / kSpan;
            const std::vector<ColourValue>& colours = flipped_[piece];
            const std::size_t at = span * kSpan;
            changes[t] += s.Present.flipShared(colours.data() + at, std::min(kSpan, colours.size() - at));
        }
    });
    for (const std::int64_t change : changes)
        s.Present.addDistinct(change);
}

void SimilarReplacement::apply(WorkingCopy& copy, EditorState& s)
{
    if (applied_) {
        // The picture is as the first apply found it: the same pass
        // rewrites the same pixels.
        runGuarded(copy, [&] { similarPass(copy.file(), copy.geometry(), similar_); });
        flipPresent(s);
        after_.restoreInto(s);
        return;
    }
    before_ = CountedTable::of(s);
    const bool everyColourListed = s.Present.distinct() == s.ColorCount;
    findTurnedColours(s);
    const auto turned = [&](ColourValue c) {
        const std::uint32_t result = similar_.rewrite(SimilarColours::keyOf(Bgr::of(c)));
        return result == SimilarColours::kUnchanged ? c : SimilarColours::bgrOf(result).colour();
    };
    // A table of part of the colours is listed for the picture the pass
    // will make, from the first rows, and the pass counts its colours as
    // it goes; should the first rows not fill it, it is listed afresh
    // after the pass.
    bool countedInPass = false;
    try {
        if (s.tableKept() && !everyColourListed)
            countedInPass = listTurnedColours(copy, s, turned, copy.geometry().pixelCount() / kListingPart);
        // Out of memory, the pass has put the rows back itself.
        runGuarded(copy, [&] {
            rewritten_ = similarPass(copy.file(), copy.geometry(), similar_, &record_, countedInPass ? &s.Listed : nullptr);
        });
    } catch (...) {
        before_.restoreInto(s);
        throw;
    }
    applied_ = true;
    flipPresent(s);
    if (everyColourListed) {
        turnTableColours(s, turned);
    } else if (!countedInPass) {
        try {
            listColoursAfresh(copy, s, Presence::Known);
        } catch (...) {
            // The count failed (out of memory): the picture and its table
            // go back as they were.
            try {
                runGuarded(copy, [&] { putBack(copy.file(), copy.geometry(), record_); });
            } catch (...) {
            }
            flipPresent(s);
            before_.restoreInto(s);
            applied_ = false;
            rewritten_ = 0;
            record_.shares.clear();
            throw;
        }
    }
    after_ = CountedTable::of(s);
}

void SimilarReplacement::undo(WorkingCopy& copy, EditorState& s)
{
    // A record read back is checked against the picture it paints.
    const Geometry& g = copy.geometry();
    if (!record_.fits(g.width(), g.ImgHeight))
        throw UserError(messages::unexpected(QStringLiteral("a stored step does not fit the picture")));
    runGuarded(copy, [&] { putBack(copy.file(), copy.geometry(), record_); });
    flipPresent(s);
    before_.restoreInto(s);
}

void SimilarReplacement::store(StepWriter& out) const
{
    out.byte(kKind.stored);
    const auto& entries = similar_.map().entries();
    out.number(std::int64_t(entries.size()));
    for (const ColourMap::Entry& e : entries) {
        out.colour(e.from);
        out.colour(e.to);
    }
    out.number(similar_.reach());
    out.byte(std::uint8_t(similar_.way()));
    out.number(rewritten_);
    out.number(coloursRewritten_);
    out.number(record_.width);
    out.number(std::int64_t(record_.shares.size()));
    for (const SimilarRecord::Share& share : record_.shares) {
        out.number(share.firstRow);
        out.number(share.endRow);
        out.pixels(share.pixels);
        out.number(std::int64_t(share.colours.words().size()));
        out.bytes(share.colours.words().data(), share.colours.words().size() * sizeof(std::uint32_t));
    }
    std::int64_t flippedCount = 0;
    for (const std::vector<ColourValue>& piece : flipped_)
        flippedCount += std::int64_t(piece.size());
    out.number(flippedCount);
    for (const std::vector<ColourValue>& piece : flipped_)
        out.bytes(piece.data(), piece.size() * sizeof(ColourValue));
    for (const CountedTable* t : {&before_, &after_}) {
        out.table(t->table);
        for (const std::int64_t n : t->pixels)
            out.number(n);
    }
}

std::unique_ptr<SimilarReplacement> SimilarReplacement::load(StepReader& in, std::int64_t pixelCount)
{
    const std::int64_t entries = in.number(1, std::int64_t(1) << 24);
    ColourMap map;
    for (std::int64_t k = 0; k < entries; ++k) {
        const Bgr from = in.colour();
        const Bgr to = in.colour();
        if (!map.add(from, to))
            throw StepFileDamaged("a stored replacement of similar colours names a colour twice");
    }
    const auto reach = std::int32_t(in.number(0, SimilarColours::kFullReach));
    const std::uint8_t way = in.byte();
    if (way > std::uint8_t(SimilarColours::Way::KeepShading))
        throw StepFileDamaged("a stored replacement of similar colours of no known way");
    auto r = std::make_unique<SimilarReplacement>(SimilarColours(map, reach, SimilarColours::Way(way)));
    r->rewritten_ = in.number(1, pixelCount);
    r->coloursRewritten_ = in.number(1, std::int64_t(1) << 24);
    // The rows of the picture, as wide as the record says: the shares must
    // cover them in order.
    r->record_.width = std::int32_t(in.number(1, pixelCount));
    const std::int64_t height = pixelCount / r->record_.width;
    if (height * r->record_.width != pixelCount)
        throw StepFileDamaged("a stored replacement of similar colours is of another picture");
    const std::int64_t shares = in.number(1, height);
    for (std::int64_t i = 0; i < shares; ++i) {
        SimilarRecord::Share share;
        share.firstRow = std::int32_t(in.number(0, height));
        share.endRow = std::int32_t(in.number(share.firstRow + 1, height));
        share.pixels = in.pixels(std::int64_t(share.endRow - share.firstRow) * r->record_.width);
        const std::int64_t words = in.number(0, share.pixels.size());
        std::optional<OldColours> colours
            = OldColours::fromWords(readWords<std::uint32_t>(in, words), share.pixels.size());
        if (!colours)
            throw StepFileDamaged("a stored replacement of similar colours does not add up");
        share.colours = std::move(*colours);
        r->record_.shares.push_back(std::move(share));
    }
    if (!r->record_.fits(r->record_.width, std::int32_t(height)) || r->record_.pixels() != r->rewritten_)
        throw StepFileDamaged("a stored replacement of similar colours does not add up");
    r->flipped_.push_back(readWords<ColourValue>(in, in.number(0, std::int64_t(1) << 24)));
    for (const ColourValue c : r->flipped_.front())
        if (c > 0xFFFFFF)
            throw StepFileDamaged("a stored replacement of similar colours does not add up");
    for (CountedTable* t : {&r->before_, &r->after_}) {
        t->table = in.table();
        for (int i = 0; i < t->table.ColorCount; ++i)
            t->pixels.push_back(in.number(1, pixelCount));
    }
    r->applied_ = true;
    return r;
}

QString SimilarReplacement::name() const
{
    const auto& entries = similar_.map().entries();
    if (entries.size() == 1)
        return messages::similarReplacementName(entries[0].from.colour(), entries[0].to.colour());
    return messages::colourMappingName(int(entries.size()));
}

std::int64_t SimilarReplacement::flippedBytes() const
{
    std::int64_t total = std::int64_t(flipped_.capacity() * sizeof(std::vector<ColourValue>));
    for (const std::vector<ColourValue>& piece : flipped_)
        total += std::int64_t(piece.capacity() * sizeof(ColourValue));
    return total;
}

std::int64_t SimilarReplacement::bytes() const
{
    return std::int64_t(sizeof(SimilarReplacement)) + record_.bytes() + flippedBytes()
        + std::int64_t((before_.pixels.capacity() + after_.pixels.capacity()) * sizeof(std::int64_t));
}

} // namespace vantrel
