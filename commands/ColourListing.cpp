#include "ColourListing.h"

#include "ColourTable.h"
#include "CoreBridge.h"
#include "WorkingCopy.h"

namespace vantrel {

void listColoursAfresh(const WorkingCopy& copy, EditorState& s, Presence presence, WorkProgress* progress)
{
    s.ColorCount = 0;
    resetTable(s);
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, presence, progress); });
}

void restoreTable(const WorkingCopy& copy, EditorState& s, const TableSnapshot& snapshot, WorkProgress* progress)
{
    // The scan adds no entry to a table that was whole for it.
    resetTable(s);
    snapshot.restoreInto(s);
    for (int i = 0; i < s.ColorCount; ++i)
        s.Listed.insert(entryColour(s, i));
    runGuarded(copy, [&] { scanPass(copy.file(), copy.geometry(), s, Presence::Known, progress); });
}

} // namespace vantrel
