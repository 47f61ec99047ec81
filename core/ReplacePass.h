#pragma once

#include "Bgr.h"
#include "Geometry.h"
#include "MappedFile.h"
#include "PixelSet.h"

#include <cstdint>

namespace vantrel {

// Rewrites every pixel of colour `from` with `to`, and returns how many it
// rewrote; when `rewritten` is given, each of them is added to it, and when
// `alreadyTo` is, it receives how many pixels had the colour `to` before.
// The caller has checked the file against the geometry.
std::int64_t replacePass(MappedFile& file, const Geometry& g, Bgr from, Bgr to, PixelSet* rewritten = nullptr,
                         std::int64_t* alreadyTo = nullptr);

// Paints every pixel of `pixels` with `colour`: puts back, or does again,
// what a replacement rewrote.
void paintPass(MappedFile& file, const Geometry& g, const PixelSet& pixels, Bgr colour);

} // namespace vantrel
