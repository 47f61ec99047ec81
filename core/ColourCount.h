#pragma once

#include "Bgr.h"
#include "CanonicalPixels.h"

#include <cstdint>

namespace vantrel {

// How many pixels of the picture have `colour`. Reads every row once.
std::int64_t countColour(const CanonicalPixels& picture, Bgr colour);

} // namespace vantrel
