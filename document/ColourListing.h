#pragma once

#include "ScanPass.h"
#include "TableSnapshot.h"

namespace vantrel {

class WorkingCopy;

// Lists the working copy's colours on a table started afresh, with their
// counts. With Presence::Known the set of the picture's colours is
// already right and is not counted again. A file cut short under the scan
// is a UserError.
void listColoursAfresh(const WorkingCopy& copy, EditorState& s, Presence presence = Presence::Count,
                       WorkProgress* progress = nullptr, const CountsBefore& before = {});

// Lists on a table started afresh the colours the picture will have once
// each colour c of it is turned into turned(c), in the order a scan of it
// would then meet them, with no pixels counted; reads the picture only,
// the rows that hold about `mostPixels` pixels at most. False, the table
// not full, when they do not fill it.
bool listTurnedColours(const WorkingCopy& copy, EditorState& s, const std::function<ColourValue(ColourValue)>& turned,
                       std::int64_t mostPixels);

// Puts the table of `snapshot` back and counts its colours' pixels again
// over the picture as it is now (or takes them from `before`, as scanPass
// does); the set of its colours is already right.
void restoreTable(const WorkingCopy& copy, EditorState& s, const TableSnapshot& snapshot,
                  WorkProgress* progress = nullptr, const CountsBefore& before = {});

// Lists the colours as a scan would after a pass that turned every colour
// c of the picture into turned(c), when the table lists every colour of
// the picture: the first pixel of each colour now is the first of all the
// colours that became it, so each entry takes its turned colour, the first
// entry of those that meet keeps the place, and it takes all their pixels.
void turnTableColours(EditorState& s, const std::function<ColourValue(ColourValue)>& turned);

// The counts of the table's colours as they stand, for a scan after a pass
// that turns every colour c into turned(c), one to one and its own inverse.
CountsBefore countsBeforeTurn(const EditorState& s, ColourValue (*turned)(ColourValue));

} // namespace vantrel
