#pragma once

#include "BitmapFile.h"
#include "BitmapGeometry.h"
#include "EditorState.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace vantrel {

// Bytes of one stored pixel: blue, green, red.
inline constexpr int kPixelBytes = 3;

// Positions of one pixel's three bytes.
struct PixelPositions {
    OneBasedPos blue;
    OneBasedPos green;
    OneBasedPos red;
};

namespace detail {
// A step may return bool to stop the walk early (false = stop); a step that
// returns nothing walks to the end.
template <typename Step, typename... Args>
inline bool keepWalking(Step& step, Args... args)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Step&, Args...>, bool>)
        return step(args...);
    else {
        step(args...);
        return true;
    }
}
} // namespace detail

// The walk every pass shares, row by row in file order (for a bottom-up
// bitmap the bottom row first). rowStep(base, rowBytes) gets the position
// just before the row's first byte, so its pixel bytes are base + 1 to
// base + rowBytes; the fill bytes after them are never visited. A height or
// width of 0 or less walks nothing.
template <typename RowStep>
inline void walkRows(const EditorState& s, RowStep&& rowStep)
{
    if (s.RowBytes < 1)
        return;
    const std::int64_t stride = strideOf(s);
    for (std::int64_t r = 1; r <= s.ImgHeight; ++r) {
        const OneBasedPos base = stride * (r - 1) + bitmap::PixelStart;
        if (!detail::keepWalking(rowStep, base, s.RowBytes))
            return;
    }
}

// The same walk pixel by pixel: step(PixelPositions) once per pixel, left to
// right within a row.
template <typename Step>
inline void walkPixels(const EditorState& s, Step&& step)
{
    walkRows(s, [&step](OneBasedPos base, std::int32_t rowBytes) {
        for (std::int64_t c = 1; c <= rowBytes; c += kPixelBytes) {
            if (!detail::keepWalking(step, PixelPositions{c + base, c + base + 1, c + base + 2}))
                return false;
        }
        return true;
    });
}

// The same walk handing rowStep(bytes, rowBytes) each row's pixel bytes as
// one run of the mapping, bytes[0] to bytes[rowBytes - 1], for passes that
// work on a whole row at a time. The caller has checked the file against
// the geometry, so every row lies inside the mapping.
template <typename RowStep>
inline void walkMappedRows(const BitmapFile& file, const EditorState& s, RowStep&& rowStep)
{
    walkRows(s, [&](OneBasedPos base, std::int32_t rowBytes) {
        assert(file.holds(base + 1, rowBytes));
        return detail::keepWalking(rowStep, file.rowData(base + 1), rowBytes);
    });
}

} // namespace vantrel
