#pragma once

#include "Editor.h"

namespace vantrel {

// Undo: takes back the last edit still done. Redo: does the last edit
// taken back again. Either does nothing when there is no such edit, and
// when the working copy is not fit for the pass, shows why and changes
// nothing.
void undoCommand(Editor& e);
void redoCommand(Editor& e);

} // namespace vantrel
