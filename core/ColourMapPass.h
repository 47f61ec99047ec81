#pragma once

#include "ColourMap.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "PixelSet.h"

#include <cstdint>
#include <vector>

namespace vantrel {

// Rewrites every pixel whose colour is a `from` of `map` with its `to`, in
// one walk, each pixel judged by the colour it had before the pass; returns
// how many pixels it rewrote. When `rewritten` is given it must hold one
// empty set per entry of the map, and each rewritten pixel is added to its
// entry's set: painting each set with its `from` undoes the pass, with its
// `to` does it again. Out of memory for the sets, the pass puts the rows
// back as they were and throws std::bad_alloc with the sets empty. A large
// picture is shared out between threads, each guarding its rows (a file
// cut short under them is a BitmapError). The caller has checked the file
// against the geometry.
std::int64_t colourMapPass(MappedFile& file, const Geometry& g, const ColourMap& map,
                           std::vector<PixelSet>* rewritten = nullptr);

} // namespace vantrel
