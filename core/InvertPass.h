#pragma once

#include "Geometry.h"
#include "MappedFile.h"

namespace vantrel {

// Inverts every grey pixel (blue = green = red, black and white included)
// and writes every pixel's bytes back in reversed order, red into the blue
// byte's place, so that red and blue trade places in every other pixel.
// Running it twice restores the file. The caller has checked the file
// against the geometry. A large picture is shared out between threads,
// each guarding its rows; a file cut short under them is a BitmapError.
void invertPass(MappedFile& file, const Geometry& g);

} // namespace vantrel
