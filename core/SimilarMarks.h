#pragma once

#include "SimilarColours.h"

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

} // namespace vantrel
