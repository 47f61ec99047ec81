#pragma once

#include "ColourValue.h"
#include "Editor.h"

namespace vantrel {

// A swatch took the focus: it becomes the selection.
void swatchFocused(Editor& e, int index);

// A swatch was clicked: replace its colour. It always acts on the clicked
// swatch, whatever an earlier pick selected.
void swatchClicked(Editor& e, int index);

// The picture was clicked on a pixel of colour `picked`: the first swatch
// of that colour is replaced (every swatch of the colour follows it).
// A colour that no swatch shows is replaced all the same, the same way,
// its dialog starting at that colour.
void imagePick(Editor& e, ColourValue picked);

// Asks for a new colour for swatch SelIndex and has the document apply a
// Replacement of its colour with it: every pixel, table entry and swatch
// of the old colour then holds the new one. An unchanged colour or a
// cancel writes nothing; so does any failure found before the pass starts,
// and the swatch then shows its old colour again.
void DelColor(Editor& e);

} // namespace vantrel
