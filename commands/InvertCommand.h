#pragma once

#include "Editor.h"
#include "EditStep.h"

namespace vantrel {

// Inverts the grey pixels of the working copy and exchanges red and blue in
// the others, then rebuilds the table, the swatches and the counts from
// the result, in place; the step goes into the history. With nothing open
// it does nothing; when the working copy is not fit for the pass, nothing
// changes.
void invertCommand(Editor& e);

// Takes an Invert back, or does it again: the pass once more, and the
// table as it was on that side of it.
void undoInversion(Editor& e, const Inversion& step);
void redoInversion(Editor& e, const Inversion& step);

} // namespace vantrel
