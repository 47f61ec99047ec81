#include "AlphaRows.h"

#include <cstring>

namespace vantrel {

bool hasTranslucentPixel(const AlphaRows& alpha)
{
    // Eight bytes at a time: every one of them opaque is all bits set.
    const std::uint8_t* at = alpha.bottomRow;
    const std::uint8_t* const end = at + alpha.bytes();
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (word != ~std::uint64_t(0))
            return true;
    }
    for (; at < end; ++at)
        if (*at != kOpaque)
            return true;
    return false;
}

} // namespace vantrel
