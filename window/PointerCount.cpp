/*
 * Reads the colour at the followed pixel and, unless the table lists it, counts it over the rows
 * for take() to hand out.
 */
#include "PointerCount.h"

#include "Bgr.h"
#include "ColourCount.h"
#include "MappingGuard.h"

namespace vantrel {

void PointerCount::analyse(const CanonicalPixels& rows, const EditorState& table, const DocumentChange&)
{
    // Cleared first, so that no early return leaves an earlier change's count behind.
    counted_.reset();
    // 8192 by 8192 is still counted; one row more is not.
    if (!pixel_ || pixel_->x() < 0 || pixel_->y() < 0 || pixel_->x() >= rows.width || pixel_->y() >= rows.height
        || std::int64_t(rows.width) * rows.height > kLargestPicture)
        return;
    // The table's own count is told without one.
    guardRange(rows.bottomRow, std::size_t(rows.stride() * rows.height), [&] {
        const Bgr under = Bgr::at(rows.rowFromTop(pixel_->y()) + std::int64_t(pixel_->x()) * bmp::kBytesPerPixel);
        if (!table.Listed.contains(under.colour()))
            counted_.emplace(under.colour(), countColour(rows, under));
    });
}

} // namespace vantrel
