#pragma once

#include "BitmapFile.h"
#include "ColourValue.h"
#include "EditorState.h"

namespace vantrel {

// Empties all 1001 entries (EmptyMark in every column). ColorCount is left
// as it is: the one caller after start-up sets it to 0 itself.
void resetTable(EditorState& s);

// Lists the pixel in hand (PixR, PixG, PixB) at the first empty entry unless
// it is already listed. A full table drops new colours silently.
void findOrAdd(EditorState& s);

// Colour of table entry i, as a swatch shows it.
ColourValue entryColour(const EditorState& s, int i);

// Walks the file with the geometry in s and lists each colour the first time
// it is met. Reads only; stops once the table is full. The caller has checked
// the file against the geometry (readGeometry or requirePixelArray).
void scanPass(const BitmapFile& file, EditorState& s);

} // namespace vantrel
