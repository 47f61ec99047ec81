/*
 * Counts matches row by row, in chunks where SSE2 is available, then pixel by pixel for what is
 * left of the row.
 */
#include "ColourCount.h"

#include "PixelChunk.h"

#include <bit>

namespace vantrel {

std::int64_t countColour(const CanonicalPixels& picture, Bgr colour)
{
    std::int64_t count = 0;
    const std::int64_t rowBytes = picture.rowBytes();
#ifdef __SSE2__
    const chunk::Chunk filled = chunk::Chunk::filledWith(colour);
#endif
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.row(y);
        std::int64_t at = 0;
#ifdef __SSE2__
        // The mask has one bit per matching pixel, so its popcount is the number of matches.
        for (; at + chunk::kBytes <= rowBytes; at += chunk::kBytes)
            count += std::popcount(chunk::Chunk::load(row + at).pixelsOf(filled));
#endif
        for (; at < rowBytes; at += bmp::kBytesPerPixel)
            count += colour.isAt(row + at);
    }
    return count;
}

} // namespace vantrel
