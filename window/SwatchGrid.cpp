/*
 * Converts between swatch indices and grid cells, and finds where a key moves the focus.
 * swatchAfterKey turns the starting index into a cell, picks a target by key, then drops one that
 * is hidden or unchanged. No state is kept between calls.
 */
#include "SwatchGrid.h"

#include <Qt>

#include <algorithm>

namespace vantrel {

namespace {

struct Cell {
    int row;
    int column;
};

bool runsRightToLeft(int row) { return row < kRightToLeftRows; }

Cell cellOf(int index)
{
    const int row = index / kGridColumns, place = index % kGridColumns;
    // Index 0 is at column 31 of row 0, index 224 at column 0 of row 7.
    return {row, runsRightToLeft(row) ? kGridColumns - 1 - place : place};
}

// The shown swatch of `row` nearest to `column`, if the row has any.
std::optional<int> nearestShown(int row, int column, int shown)
{
    if (row < 0 || row >= kGridRows)
        return std::nullopt;
    // With 40 shown, row 1 holds 32 to 39 in columns 31 down to 24, so Down from index 28 (column
    // 3) gives 39.
    const int first = row * kGridColumns, last = std::min(first + kGridColumns, shown) - 1;
    if (last < first)
        return std::nullopt;
    // The row's shown swatches are a run of indices, so a run of columns.
    const int a = cellOf(first).column, b = cellOf(last).column;
    return swatchIndexAt(row, std::clamp(column, std::min(a, b), std::max(a, b)));
}

} // namespace

int swatchIndexAt(int row, int column)
{
    return kGridColumns * row + (runsRightToLeft(row) ? kGridColumns - 1 - column : column);
}

std::optional<int> swatchAfterKey(int from, int key, int shown)
{
    if (shown <= 0 || from < 0 || from >= shown)
        return std::nullopt;
    const Cell at = cellOf(from);
    std::optional<int> to;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int column = at.column + (key == Qt::Key_Right ? 1 : -1);
        if (column >= 0 && column < kGridColumns)
            to = swatchIndexAt(at.row, column);
        break;
    }
    case Qt::Key_Up:
        to = nearestShown(at.row - 1, at.column, shown);
        break;
    case Qt::Key_Down:
        to = nearestShown(at.row + 1, at.column, shown);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = shown - 1;
        break;
    default:
        break;
    }
    // In a partly shown row a sideways step can reach a hidden index.
    if (!to || *to >= shown || *to == from)
        return std::nullopt;
    return to;
}

} // namespace vantrel
