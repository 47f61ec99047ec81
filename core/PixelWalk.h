#pragma once

#include "Geometry.h"
#include "MappedFile.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace vantrel {

// The walk every pass shares: the rows of the geometry in file order (for
// a bottom-up bitmap the bottom row first), each handed to
// rowStep(bytes, rowBytes) as one run of the mapping, bytes[0] to
// bytes[rowBytes - 1], three bytes a pixel (blue, green, red) from left to
// right. The fill bytes after each row are never visited. A step may
// return bool to stop the walk early (false = stop). The caller has
// checked the file against the geometry, so every row lies inside the
// mapping.
template <typename RowStep>
inline void walkRows(const MappedFile& file, const Geometry& g, RowStep&& rowStep)
{
    if (!g.hasPixels())
        return;
    assert(file.size() >= g.requiredFileSize());
    for (std::int64_t r = 0; r < g.ImgHeight; ++r) {
        std::uint8_t* row = g.row(file, r);
        if constexpr (std::is_same_v<std::invoke_result_t<RowStep&, std::uint8_t*, std::int32_t>, bool>) {
            if (!rowStep(row, g.RowBytes))
                return;
        } else {
            rowStep(row, g.RowBytes);
        }
    }
}

} // namespace vantrel
