#pragma once

#include <QImage>

namespace vantrel {

// The program's icon: a painter's palette, white with a grey outline and a
// thumb hole, carrying six dabs of paint outlined in black, on a 32 x 32
// grid.

// 32 x 32, without antialiasing: every pixel is transparent or exactly one
// of the VGA colours, for the 16-colour window icon.
QImage drawPalettePixels();

} // namespace vantrel
