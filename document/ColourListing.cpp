#include "ColourListing.h"

#include "ColourTable.h"
#include "CoreBridge.h"
#include "WorkingCopy.h"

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

void restoreTable(const WorkingCopy& copy, EditorState& s, const TableSnapshot& snapshot, WorkProgress* progress,
                  const CountsBefore& before)
{
    // The scan adds no entry to a table that was whole for it.
    resetTable(s);
    snapshot.restoreInto(s);
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.insert(entryColour(s, i));
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, Presence::Known, progress, before); });
}

void turnTableColours(EditorState& s, const std::function<ColourValue(ColourValue)>& turned)
{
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
    auto counted = std::make_shared<std::unordered_map<ColourValue, std::int64_t>>();
    counted->reserve(std::size_t(s.ColorCount));
    for (int i = 0; i < s.ColorCount; ++i) {
        const ColourValue c = entryColour(s, i);
        counted->emplace(c, s.Listed.pixels(c));
    }
    return [counted, turned](ColourValue c) -> std::int64_t {
        const auto found = counted->find(turned(c));
        return found == counted->end() ? -1 : found->second;
    };
}

} // namespace vantrel
