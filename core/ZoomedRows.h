#pragma once

#include "CanonicalPixels.h"
#include "Zoom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// Bytes of a sampled pixel: blue, green, red and 255, which a display
// takes as it is (a 32-bit value 0xFFRRGGBB on a little-endian machine).
inline constexpr int kOutBytes = 4;

// A part of the picture as the view shows it at `zoom`: `width` x `height`
// device pixels whose top-left one is device pixel (left, top) of the
// zoomed picture, written as rows of kOutBytes-byte pixels into `out`,
// `outStride` bytes apart. Each device pixel takes the picture pixel it falls on
// (nearest neighbour: a square of device pixels when zoomed in, one sample
// when zoomed out), so only the picture rows that show are read, whatever
// the picture's size. The part lies inside the zoomed picture.
// `columns` is scratch space kept by the caller between calls.
void sampleZoomed(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                  int height, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::int64_t>& columns);

// Rows [first, end) of what sampleZoomed writes for a part `end` rows high
// or higher, alone (`out` still the part's first row): a part may be
// sampled a band of rows at a time, bands at once on threads of their own,
// each with `columns` of its own.
void sampleZoomedRows(const CanonicalPixels& picture, Zoom zoom, std::int64_t left, std::int64_t top, int width,
                      int first, int end, std::uint8_t* out, std::ptrdiff_t outStride,
                      std::vector<std::int64_t>& columns);

} // namespace vantrel
