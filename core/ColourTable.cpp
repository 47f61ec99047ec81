/*
 * Adds colours to the table, with Listed telling whether a colour is already there and ColorCount
 * giving the slot for a new one.
 */
#include "ColourTable.h"

namespace vantrel {

namespace {

bool isEmptyEntry(const EditorState& s, int i) { return s.RedTab[std::size_t(i)] == EmptyMark; }

} // namespace

void resetTable(EditorState& s)
{
    s.RedTab.fill(EmptyMark);
    s.GreenTab.fill(EmptyMark);
    s.BlueTab.fill(EmptyMark);
    s.Listed.clear();
}

void setEntryColour(EditorState& s, int i, ColourValue colour)
{
    const auto at = std::size_t(i);
    s.RedTab[at] = redOf(colour);
    s.GreenTab[at] = greenOf(colour);
    s.BlueTab[at] = blueOf(colour);
}

bool findOrAdd(EditorState& s, ColourValue colour)
{
    if (s.Listed.contains(colour))
        return false;
    // Entries fill from 0 upward, so the first empty one is ColorCount.
    const int slot = s.ColorCount;
    // With all 1001 entries filled, slot is 1001, so the bound is tested first to keep
    // isEmptyEntry inside the column.
    if (slot >= kTableSize || !isEmptyEntry(s, slot))
        return false;
    ++s.ColorCount;
    setEntryColour(s, slot, colour);
    s.Listed.insert(colour);
    return true;
}

} // namespace vantrel
