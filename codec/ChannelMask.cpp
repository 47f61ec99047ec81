#include "ChannelMask.h"

#include <bit>

namespace vantrel {

std::optional<ChannelMask> ChannelMask::of(std::uint32_t mask)
{
    if (mask == 0)
        return ChannelMask();
    const int shift = std::countr_zero(mask);
    const std::uint32_t run = mask >> shift;
    // One run of ones, shifted down, is one less than a power of two.
    if ((run & (run + 1)) != 0)
        return std::nullopt;
    return ChannelMask(mask, shift, std::popcount(mask));
}

std::uint8_t ChannelMask::scaled(std::uint32_t value) const
{
    if (bits_ == 0)
        return 0;
    const std::uint64_t most = largest();
    // most is odd, so v x 255 / most never lies half way between two whole numbers.
    return std::uint8_t((std::uint64_t(value) * 255 + most / 2) / most);
}

std::vector<std::uint8_t> ChannelMask::scaleTable() const
{
    if (bits_ > 16)
        return {};
    std::vector<std::uint8_t> table(std::size_t(largest()) + 1);
    for (std::uint32_t v = 0; v < table.size(); ++v)
        table[v] = scaled(v);
    return table;
}

} // namespace vantrel
