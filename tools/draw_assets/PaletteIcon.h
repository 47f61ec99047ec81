#pragma once

#include <QByteArray>
#include <QImage>

namespace vantrel {

// The program's icon: a painter's palette, white with a grey outline and a
// thumb hole, carrying six dabs of paint outlined in black. One set of
// shapes on a 32 x 32 grid, drawn three ways.

// 32 x 32, without antialiasing: every pixel is transparent or exactly one
// of the VGA colours, for the 16-colour window icon.
QImage drawPalettePixels();

// `size` x `size`, antialiased, for the desktop's icon theme.
QImage drawPaletteIcon(int size);

// The same shapes as an SVG document, for the theme's scalable icon.
QByteArray paletteIconSvg();

} // namespace vantrel
