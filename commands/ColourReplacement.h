#pragma once

#include "ColourValue.h"
#include "Editor.h"

namespace vantrel {

// A swatch took the focus: it becomes the selection.
void swatchFocused(Editor& e, int index);

// A swatch was clicked: replace its colour. It always acts on the clicked
// swatch, whatever an earlier pick selected.
void swatchClicked(Editor& e, int index);

// The picture was clicked on a pixel of colour `picked`: every shown swatch
// of that colour is handled in index order, each with its own dialog.
void imagePick(Editor& e, ColourValue picked);

// Asks for a new colour for swatch SelIndex and rewrites, in the working
// copy, every pixel of the colour of table entry SelIndex with it, then
// reloads the display. The table keeps the old colour. An unchanged colour
// or a cancel writes nothing; so does any failure found before the pass
// starts, and the swatch then shows its old colour again.
void DelColor(Editor& e);

} // namespace vantrel
