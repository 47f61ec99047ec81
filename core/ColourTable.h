#pragma once

#include "ColourValue.h"
#include "EditorState.h"

#include <cstddef>
#include <cstdint>

namespace vantrel {

// Empties all 1001 entries (EmptyMark in every column) and forgets the
// listed colours. ColorCount is left as it is: the callers set it to 0
// themselves.
void resetTable(EditorState& s);

// Lists `colour` at the first empty entry unless it is already listed. A
// full table drops new colours silently. Returns whether it was added.
bool findOrAdd(EditorState& s, ColourValue colour);

// Colour of table entry i, as a swatch shows it.
inline ColourValue entryColour(const EditorState& s, int i)
{
    const auto at = std::size_t(i);
    return makeColour(std::uint8_t(s.RedTab[at]), std::uint8_t(s.GreenTab[at]), std::uint8_t(s.BlueTab[at]));
}
// Puts `colour` into entry i (which must be filled).
void setEntryColour(EditorState& s, int i, ColourValue colour);

} // namespace vantrel
