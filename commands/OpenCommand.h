#pragma once

#include "Editor.h"

namespace vantrel {

// Opens a bitmap chosen in the open dialog (or, while Reopening, SrcName
// again): writes it as the working copy in 24-bit form, shows it, reads the
// geometry from the working copy and appends its new colours to the table
// and the swatches. A cancel, or any failure before the working copy is
// complete, leaves display, table, swatches and working copy as they were.
void openCommand(Editor& e);

// Shows swatch i in the colour of table entry i for every listed entry that
// has a swatch, and hides the rest.
void refreshSwatches(Editor& e);

} // namespace vantrel
