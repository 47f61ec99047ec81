#pragma once

#include "BitmapFile.h"
#include "EditorState.h"

namespace vantrel {

// Inverts every grey pixel (blue = green = red, black and white included)
// and writes every pixel's bytes back in reversed order, red into the blue
// byte's place, so that red and blue trade places in every other pixel.
// Running it twice restores the file. The caller has checked the file
// against the geometry in s (requirePixelArray).
void invertPass(BitmapFile& file, const EditorState& s);

} // namespace vantrel
