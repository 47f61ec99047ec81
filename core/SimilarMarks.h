#pragma once

#include "CanonicalPixels.h"
#include "SimilarColours.h"
#include "Zoom.h"

#include <cstdint>

namespace vantrel {

// Marks, in the samples a view painted (width x height words of blue,
// green, red, 255, rows `bytesPerLine` apart), every sample whose colour
// lies within reach of `similar`: diagonal bands, alternately half
// magenta and half black, over the picture, so that the marked part
// shows at any zoom and on any colour while the picture stays readable.
// (x0, y0) is the first sample's place in the zoomed picture, so that the
// bands stay put as the view scrolls.
void markSimilar(std::uint8_t* samples, int width, int height, int bytesPerLine, int x0, int y0,
                 const SimilarColours& similar);

// The samples of sampleZoomed (see there), marked as markSimilar marks
// them, in one walk: each band of a few rows is marked as soon as it is
// sampled, while the processor still holds it, and a large view is shared
// out between a few threads. Each reads the picture under a guard of its
// own: false when a page of the file that another program cut away ended
// any (the samples are then not whole).
bool sampleMarked(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                  int height, std::uint8_t* out, std::ptrdiff_t outStride, const SimilarColours& similar);

} // namespace vantrel
