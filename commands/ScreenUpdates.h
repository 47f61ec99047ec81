#pragma once

#include "Editor.h"

namespace vantrel {

// Bring the window in line with the editor's state after a command.

// Shows swatch i in the colour of table entry i, with its pixel count, for
// every listed entry that has a swatch, and hides the rest; then the
// colour summary.
void refreshSwatches(Editor& e);
// The line saying how many colours the picture has and how many are shown.
void refreshColourSummary(Editor& e);
// Whether the undo and redo buttons can be used; the working folder's
// record of unsaved changes follows too.
void refreshHistoryState(Editor& e);

} // namespace vantrel
