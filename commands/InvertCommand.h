#pragma once

#include "Editor.h"

namespace vantrel {

// Inverts the grey pixels of the working copy and exchanges red and blue in
// the others, then rebuilds the table, the swatches and the display from the
// result by reopening the working copy. From then on the save question names
// the working copy. With nothing open it does nothing; when it fails, table,
// swatches, display and working copy stay as they were.
void invertCommand(Editor& e);

} // namespace vantrel
