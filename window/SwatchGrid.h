#pragma once

#include <optional>

namespace vantrel {

// The swatch grid: 12 rows of 32. Rows 0 to 6 are numbered right to left,
// rows 7 to 11 left to right; columns count from the left.
constexpr int kGridColumns = 32;
constexpr int kGridRows = 12;
constexpr int kRightToLeftRows = 7;

// The index of the swatch at (row, column).
int swatchIndexAt(int row, int column);

// Where the focus goes from swatch `from` on an arrow key, Home or End,
// when the swatches 0 to shown - 1 are the ones shown: left and right to
// the neighbour in the row (stopping at its ends), up and down to the row
// above or below, at the nearest shown swatch to the same column; Home and
// End to the first and the last shown. Nothing for any other key, or when
// the focus stays where it is.
std::optional<int> swatchAfterKey(int from, int key, int shown);

} // namespace vantrel
