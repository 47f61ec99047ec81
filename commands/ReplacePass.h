#pragma once

#include "BitmapFile.h"
#include "EditorState.h"

namespace vantrel {

// Rewrites every pixel whose bytes equal table entry `entry` with NewB,
// NewG, NewR (blue, green, red). The caller has checked the file against the
// geometry in s (requirePixelArray) and that entry is a listed index.
void replacePass(BitmapFile& file, EditorState& s, int entry);

} // namespace vantrel
