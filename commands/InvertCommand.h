#pragma once

#include "Editor.h"

namespace vantrel {

// Has the document apply an Inversion: the grey pixels of the working copy
// inverted and red and blue exchanged in the others, the table, the
// swatches and the counts rebuilt from the result, in place. With nothing
// open it does nothing; when the working copy is not fit for the pass,
// nothing changes.
void invertCommand(Editor& e);

} // namespace vantrel
