/*
 * Replaces several colours in one pass and remembers the pixels each map entry rewrote. The first
 * apply records the sets, the presence flags and both tables; undo and later applies repaint from
 * these records. The sets and flags are indexed like the map's entries, and undo and store rely on
 * apply or load having filled them.
 */
#include "ColourMapping.h"

#include "ColourListing.h"
#include "ColourMapPass.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "Messages.h"
#include "ReplacePass.h"
#include "StepFile.h"
#include "WorkingCopy.h"

#include <unordered_map>

namespace vantrel {

constinit const EditKind ColourMapping::kKind{
    3, [](StepReader& in, std::int64_t pixelCount) -> std::unique_ptr<Edit> { return load(in, pixelCount); }};

void ColourMapping::apply(WorkingCopy& copy, EditorState& s)
{
    // A redo. A pixel had one colour before the edit, so it is in at most one set and the entries
    // can be painted in any order, even for a swap.
    if (applied_) {
        runGuarded(copy, [&] {
            for (std::size_t k = 0; k < map_.size(); ++k)
                paintPass(copy.file(), copy.geometry(), pixels_[k], map_.entries()[k].to);
        });
        turnPresent(s);
        restoreTable(copy, s, after_);
        return;
    }
    // The table and the flags are taken before the pass and turnPresent, which change what they
    // record.
    before_ = TableSnapshot::of(s);
    fromWasPresent_.clear();
    toWasPresent_.clear();
    for (const ColourMap::Entry& e : map_.entries()) {
        fromWasPresent_.push_back(s.Present.contains(e.from.colour()));
        toWasPresent_.push_back(s.Present.contains(e.to.colour()));
    }
    // Starts from new sets, so an apply that threw, leaving applied_ false, can be tried again.
    pixels_.assign(map_.size(), PixelSet(copy.geometry().pixelCount()));
    // Out of memory, the pass has put the rows back itself.
    runGuarded(copy, [&] { rewritten_ = colourMapPass(copy.file(), copy.geometry(), map_, &pixels_); });
    applied_ = true;
    // Compared before turnPresent, while the set and the table both describe the old picture. With
    // 5 colours all listed, a map that merges two leaves 4 in the set against 5 entries, and the
    // comparison would wrongly fail.
    const bool everyColourListed = s.Present.distinct() == s.ColorCount;
    turnPresent(s);
    if (everyColourListed)
        mapTable(s);
    else
        listColoursAfresh(copy, s, Presence::Known);
    after_ = TableSnapshot::of(s);
}

// What a scan of the result would list, worked out from the table.
void ColourMapping::mapTable(EditorState& s) const
{
    std::unordered_map<ColourValue, ColourValue> to;
    for (const ColourMap::Entry& e : map_.entries())
        to.emplace(e.from.colour(), e.to.colour());
    // A colour that is no entry's `from` stays as it is.
    turnTableColours(s, [&](ColourValue c) {
        const auto found = to.find(c);
        return found == to.end() ? c : found->second;
    });
}

void ColourMapping::undo(WorkingCopy& copy, EditorState& s)
{
    runGuarded(copy, [&] {
        // The sets tell apart pixels that now share a colour: if red became blue, the pixels that
        // were blue already are in no set of that entry and stay blue.
        for (std::size_t k = 0; k < map_.size(); ++k)
            paintPass(copy.file(), copy.geometry(), pixels_[k], map_.entries()[k].from);
    });
    turnPresentBack(s);
    restoreTable(copy, s, before_);
}

// All the `from`s go before any `to` comes, so that in a swap each colour
// is still there afterwards.
void ColourMapping::turnPresent(EditorState& s) const
{
    const auto& entries = map_.entries();
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (fromWasPresent_[k] && !(entries[k].from == entries[k].to))
            s.Present.erase(entries[k].from.colour());
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (fromWasPresent_[k])
            s.Present.insert(entries[k].to.colour());
}

void ColourMapping::turnPresentBack(EditorState& s) const
{
    const auto& entries = map_.entries();
    // A `to` the picture already had stays. For A to B with B absent before, B goes and A returns;
    // with B present before, A returns beside it.
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (fromWasPresent_[k] && !toWasPresent_[k])
            s.Present.erase(entries[k].to.colour());
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (fromWasPresent_[k])
            s.Present.insert(entries[k].from.colour());
}

void ColourMapping::store(StepWriter& out) const
{
    // load reads the fields in this same order, after the kind byte has been used to choose it.
    // The number of rewritten pixels is not stored, as load adds it up from the sets.
    out.byte(kKind.stored);
    out.number(std::int64_t(map_.size()));
    for (std::size_t k = 0; k < map_.size(); ++k) {
        out.colour(map_.entries()[k].from);
        out.colour(map_.entries()[k].to);
        out.flag(fromWasPresent_[k] != 0);
        out.flag(toWasPresent_[k] != 0);
        out.pixels(pixels_[k]);
    }
    out.table(before_);
    out.table(after_);
}

std::unique_ptr<ColourMapping> ColourMapping::load(StepReader& in, std::int64_t pixelCount)
{
    // Each colour is a `from` at most once.
    const std::int64_t entries = in.number(1, std::int64_t(1) << 24);
    ColourMap map;
    std::vector<PixelSet> pixels;
    std::vector<char> fromWasPresent, toWasPresent;
    std::int64_t rewritten = 0;
    for (std::int64_t k = 0; k < entries; ++k) {
        const Bgr from = in.colour();
        const Bgr to = in.colour();
        if (!map.add(from, to))
            throw StepFileDamaged("a stored colour map names a colour twice");
        fromWasPresent.push_back(in.flag());
        toWasPresent.push_back(in.flag());
        pixels.push_back(in.pixels(pixelCount));
        // A colour the picture did not have rewrote no pixel.
        if (!fromWasPresent.back() && pixels.back().size() > 0)
            throw StepFileDamaged("a stored colour map does not add up");
        // No pixel is rewritten by two entries, so the sets together cannot exceed the picture: 60
        // and 50 pixels in a picture of 100 are refused at 110.
        rewritten += pixels.back().size();
        if (rewritten > pixelCount)
            throw StepFileDamaged("a stored colour map does not add up");
    }
    // Document puts an edit into the history only when it changed pixels, so a stored one has at
    // least one.
    if (rewritten == 0)
        throw StepFileDamaged("a stored colour map rewrote nothing");
    auto m = std::make_unique<ColourMapping>(std::move(map));
    m->pixels_ = std::move(pixels);
    m->fromWasPresent_ = std::move(fromWasPresent);
    m->toWasPresent_ = std::move(toWasPresent);
    m->rewritten_ = rewritten;
    m->before_ = in.table();
    m->after_ = in.table();
    // The next apply is then a redo from the stored sets and leaves before_ and after_ alone.
    m->applied_ = true;
    return m;
}

QString ColourMapping::name() const { return messages::colourMappingName(int(map_.size())); }

std::int64_t ColourMapping::bytes() const
{
    std::int64_t total = std::int64_t(sizeof(ColourMapping)) + std::int64_t(map_.size() * sizeof(ColourMap::Entry));
    for (const PixelSet& set : pixels_)
        total += set.bytes();
    return total;
}

RowSpan ColourMapping::rowsChanged(std::int32_t width, std::int32_t height) const
{
    RowSpan rows;
    // One span covers all the sets, with the gaps between them: rows 2 to 5 and 40 to 41 give 2 to
    // 41.
    for (const PixelSet& set : pixels_)
        rows = rows.united(rowsOf(set, width, height));
    return rows;
}

std::optional<std::vector<ColourValue>> ColourMapping::coloursChanged() const
{
    std::vector<ColourValue> colours;
    for (const ColourMap::Entry& entry : map_.entries()) {
        // Both ends count as changed, as `from` loses pixels and `to` gains them. In a swap each
        // colour is listed twice.
        colours.push_back(entry.from.colour());
        colours.push_back(entry.to.colour());
    }
    return colours;
}

} // namespace vantrel
