#pragma once

#include <QRect>
#include <QSize>

namespace vantrel {

// The block of controls below the picture as the design lays it out, in
// pixels of the window's surface: the image buttons' row and the swatch
// grid under it.
struct BlockDesign {
    int top = 0;           // the block's top edge (the image buttons')
    QRect grid;            // the whole swatch grid
    QSize step;            // from a swatch to its neighbour across and down
    QSize swatch;          // one swatch (neighbours overlap by swatch - step)
    int rowRight = 0;      // where the block's other controls end on the right
    int margin = 0;        // the least room right of and below the controls
    int reach = 0;         // from the surface's top to where the block ends
    QSize leastPicture;    // the smallest picture area the window keeps
};

// Where the block goes in a surface, and how much of the grid it shows.
struct BlockPlace {
    int top = 0;           // the block's top edge, which is the picture area's height
    int rows = 0;          // rows and columns of swatches in view
    int columns = 0;
    bool across = false;   // the grid's own scroll bars
    bool down = false;
    QSize gridView;        // the grid's part of the window, its bars included
};

// Lays the block out in a surface of `surface` (the window less its status
// line, `windowHeight` high), scroll bars being `bar` thick. Where the
// surface holds the whole design, the block stands at its design place,
// moved down with the bottom edge once there is room below it. Where it
// does not (a small screen, a large scale), the grid shows as many whole
// rows and columns as leave the picture area at least half the window's
// height (never fewer than two rows) and scrolls for the rest, and the
// block keeps to the bottom edge.
BlockPlace placeBlock(const BlockDesign& design, QSize surface, int windowHeight, int bar);

// The smallest surface that holds the buttons' row whole, two rows of
// swatches with their bars, and the least picture area above them.
QSize leastSurface(const BlockDesign& design, int bar);

} // namespace vantrel
