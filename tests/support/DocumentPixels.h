#pragma once

#include "Bgr.h"
#include "Document.h"

#include <vector>

namespace fixture {

// The pixels of a document's working copy, in file order (the bottom row
// first, left to right).
inline std::vector<vantrel::Bgr> pixelsOf(const vantrel::Document& d)
{
    std::vector<vantrel::Bgr> pixels;
    const vantrel::CanonicalPixels rows = d.rows();
    for (std::int32_t r = 0; r < rows.height; ++r)
        for (std::int32_t x = 0; x < rows.width; ++x) {
            const std::uint8_t* p = rows.row(r) + 3 * x;
            pixels.push_back({p[0], p[1], p[2]});
        }
    return pixels;
}

} // namespace fixture
