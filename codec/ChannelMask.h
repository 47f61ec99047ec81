#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// One colour channel of a 16- or 32-bit pixel, given by a mask over the
// pixel's bits that is one run of 1 to 32 bits, or 0 for a channel the
// picture does not have (it reads as 0).
class ChannelMask {
public:
    // The channel that is not there.
    ChannelMask() = default;
    // The channel a mask describes, or nothing when its bits are not one run.
    static std::optional<ChannelMask> of(std::uint32_t mask);

    std::uint32_t mask() const { return mask_; }
    int shift() const { return shift_; } // of the lowest bit
    int bits() const { return bits_; }
    // The channel's largest value, 2^bits - 1.
    std::uint32_t largest() const { return std::uint32_t((std::uint64_t(1) << bits_) - 1); }
    std::uint32_t valueIn(std::uint32_t pixel) const { return (pixel & mask_) >> shift_; }

    // The channel's value scaled to 8 bits, rounded: v x 255 / largest.
    std::uint8_t scaled(std::uint32_t value) const;
    // scaled(v) for every value v of up to 16 bits; for a wider channel, empty.
    std::vector<std::uint8_t> scaleTable() const;

    bool operator==(const ChannelMask&) const = default;

private:
    ChannelMask(std::uint32_t mask, int shift, int bits) : mask_(mask), shift_(shift), bits_(bits) {}

    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

// The colour channels of a 16- or 32-bit picture. Alpha, when there is one,
// is dropped: a colour is read as stored, never blended.
struct ChannelMasks {
    ChannelMask red, green, blue;
};

} // namespace vantrel
