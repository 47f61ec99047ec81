#include "BlockLayout.h"

#include "SwatchGrid.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kLeastRows = 2;

// How many whole cells of `step` (each `cell` long, overlapping its
// neighbour) fit in `room`, between `least` and `most`.
int cellsIn(int room, int step, int cell, int least, int most)
{
    const int fit = step > 0 ? (room - (cell - step)) / step : most;
    return std::clamp(fit, least, most);
}

// The length that `cells` cells of `step` take.
int lengthOf(int cells, int step, int cell) { return cells > 0 ? (cells - 1) * step + cell : 0; }

} // namespace

BlockPlace placeBlock(const BlockDesign& design, QSize surface, int windowHeight, int bar)
{
    const int gridBelowTop = design.grid.top() - design.top;
    const int pictureLeast = std::max(design.leastPicture.height(), (windowHeight + 1) / 2);
    BlockPlace place;
    place.rows = kGridRows;
    place.columns = kGridColumns;
    // A bar across takes room from the rows, one down from the columns:
    // settled in a few rounds.
    for (int round = 0; round < 3; ++round) {
        const int roomAcross = surface.width() - design.grid.left() - design.margin - (place.down ? bar : 0);
        place.columns = cellsIn(roomAcross, design.step.width(), design.swatch.width(), 1, kGridColumns);
        place.across = place.columns < kGridColumns;
        const int roomDown =
            surface.height() - design.margin - pictureLeast - gridBelowTop - (place.across ? bar : 0);
        place.rows = cellsIn(roomDown, design.step.height(), design.swatch.height(), kLeastRows, kGridRows);
        place.down = place.rows < kGridRows;
    }
    place.gridView = QSize(lengthOf(place.columns, design.step.width(), design.swatch.width()) + (place.down ? bar : 0),
                           lengthOf(place.rows, design.step.height(), design.swatch.height()) + (place.across ? bar : 0));
    // As low as the least margin lets it; with every row in view, at the
    // design's place until the bottom edge comes within the design's reach,
    // then following it.
    const int lowest = surface.height() - design.margin - place.gridView.height() - gridBelowTop;
    if (place.down) {
        place.top = lowest;
    } else {
        const int reachBelowGrid = design.reach - design.grid.bottom() - 1;
        const int followingEdge = surface.height() - reachBelowGrid - place.gridView.height() - gridBelowTop;
        place.top = std::min(std::max(design.top, followingEdge), lowest);
    }
    return place;
}

QSize leastSurface(const BlockDesign& design, int bar)
{
    const int width = std::max(design.rowRight + design.margin, design.leastPicture.width());
    // Two rows leave the rest of the grid to a bar down, which takes room
    // from its columns.
    const bool across = width < design.grid.right() + 1 + bar + design.margin;
    const int gridHeight = lengthOf(kLeastRows, design.step.height(), design.swatch.height()) + (across ? bar : 0);
    return QSize(width, design.leastPicture.height() + design.grid.top() - design.top + gridHeight + design.margin);
}

} // namespace vantrel
