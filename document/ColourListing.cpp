/*
 * Rebuilds the editor's colour table from the picture's rows, from a snapshot followed by a count,
 * or from its own entries. What reads the mapped file runs inside runGuarded; turnTableColours and
 * countsBeforeTurn need the table alone.
 */
#include "ColourListing.h"

#include "ColourRuns.h"
#include "ColourTable.h"
#include "CoreBridge.h"
#include "WorkingCopy.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vantrel {

void listColoursAfresh(const WorkingCopy& copy, EditorState& s, Presence presence, WorkProgress* progress,
                       const CountsBefore& before)
{
    s.ColorCount = 0;
    resetTable(s);
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, presence, progress, before); });
}

bool listTurnedColours(const WorkingCopy& copy, EditorState& s, const std::function<ColourValue(ColourValue)>& turned,
                       std::int64_t mostPixels)
{
    s.ColorCount = 0;
    resetTable(s);
    const Geometry& g = copy.geometry();
    // At least one row and at most the whole height: 1,000,000 pixels at width 3000 give 333 rows.
    const std::int32_t mostRows = std::int32_t(std::clamp<std::int64_t>(mostPixels / std::max(1, g.width()), 1, g.ImgHeight));
    // A run of one colour is turned once.
    ColourValue last = 0xFFFFFFFF, lastTurned = 0;
    runGuarded(copy, [&] {
        walkColourRuns(
            copy.file(), g,
            [&](Bgr colour, std::int64_t) {
                // `last` starts outside the 24-bit colours, so the first run is turned too.
                if (colour.colour() != last) {
                    last = colour.colour();
                    lastTurned = turned(last);
                }
                findOrAdd(s, lastTurned);
            },
            [&](std::int32_t row) { return s.ColorCount < kTableSize && row + 1 < mostRows; });
    });
    return s.ColorCount == kTableSize;
}

void restoreTable(const WorkingCopy& copy, EditorState& s, const TableSnapshot& snapshot, WorkProgress* progress,
                  const CountsBefore& before)
{
    // The scan adds no entry to a table that was whole for it.
    resetTable(s);
    snapshot.restoreInto(s);
    // Listed has to hold the restored entries before the scan counts pixels for them.
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.insert(entryColour(s, i));
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, Presence::Known, progress, before); });
}

void turnTableColours(EditorState& s, const std::function<ColourValue(ColourValue)>& turned)
{
    // Copied out first, because the reset below drops the counts. If A (5 pixels) and C (2) both
    // become D while B (3) stays, the table ends as D 7, B 3.
    std::vector<std::pair<ColourValue, std::int64_t>> entries;
    for (int i = 0; i < s.ColorCount; ++i) {
        const ColourValue c = entryColour(s, i);
        entries.push_back({turned(c), s.Listed.pixels(c)});
    }
    s.ColorCount = 0;
    resetTable(s);
    for (const auto& [c, pixels] : entries) {
        findOrAdd(s, c);
        s.Listed.addPixels(c, pixels);
    }
}

CountsBefore countsBeforeTurn(const EditorState& s, ColourValue (*turned)(ColourValue))
{
    // The returned function owns the counts through this pointer, so they outlast a reset of the
    // table.
    auto counted = std::make_shared<std::unordered_map<ColourValue, std::int64_t>>();
    counted->reserve(std::size_t(s.ColorCount));
    for (int i = 0; i < s.ColorCount; ++i) {
        const ColourValue c = entryColour(s, i);
        counted->emplace(c, s.Listed.pixels(c));
    }
    return [counted, turned](ColourValue c) -> std::int64_t {
        // Being its own inverse, `turned` leads back to the colour before the pass: if black had
        // 50 pixels and the pass inverts, asking for white finds black's 50. A colour the table
        // did not list gives -1.
        const auto found = counted->find(turned(c));
        return found == counted->end() ? -1 : found->second;
    };
}

} // namespace vantrel
