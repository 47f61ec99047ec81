#include "PictureColours.h"

#include <array>

namespace vantrel {

namespace {

// Transposes a 64 x 64 matrix of bits, row i in word i, column j in bit
// j: the known halving swaps, 32 x 32 blocks first, down to single bits.
void transpose64(std::array<std::uint64_t, 64>& rows)
{
    std::uint64_t mask = 0x00000000FFFFFFFFull;
    for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
        for (int k = 0; k < 64; k = ((k | width) + 1) & ~width) {
            const std::uint64_t swapped = (rows[std::size_t(k)] >> width ^ rows[std::size_t(k | width)]) & mask;
            rows[std::size_t(k | width)] ^= swapped;
            rows[std::size_t(k)] ^= swapped << width;
        }
    }
}

constexpr ColourValue greyOf(int v) { return makeColour(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)); }

} // namespace

void PictureColours::invert()
{
    // The greys go aside, the rest is turned, then the greys come back
    // inverted.
    std::array<bool, 256> greys{};
    for (int v = 0; v < 256; ++v) {
        greys[std::size_t(v)] = contains(greyOf(v));
        erase(greyOf(v));
    }
    // A colour's bit is number red + 256 x green + 65536 x blue. For one
    // green, the bits form a 256 x 256 matrix, a row for each blue of four
    // words, the rows 1024 words apart; exchanging red and blue transposes
    // it, 64 x 64 blocks at a time.
    constexpr std::size_t kRowWords = 1024, kBlocks = 4, kBlockRows = 64;
    std::array<std::uint64_t, kBlockRows> a{}, b{};
    for (std::size_t green = 0; green < 256; ++green) {
        const auto word = [&](std::size_t blue, std::size_t redBlock) -> std::uint64_t& {
            return words_[blue * kRowWords + green * kBlocks + redBlock];
        };
        for (std::size_t i = 0; i < kBlocks; ++i) {
            for (std::size_t j = i; j < kBlocks; ++j) {
                // Block (i, j) and block (j, i) change places, each transposed.
                for (std::size_t t = 0; t < kBlockRows; ++t) {
                    a[t] = word(i * kBlockRows + t, j);
                    b[t] = word(j * kBlockRows + t, i);
                }
                transpose64(a);
                transpose64(b);
                for (std::size_t t = 0; t < kBlockRows; ++t) {
                    word(j * kBlockRows + t, i) = a[t];
                    word(i * kBlockRows + t, j) = b[t];
                }
            }
        }
    }
    for (int v = 0; v < 256; ++v)
        if (greys[std::size_t(v)])
            insert(greyOf(255 - v));
}

} // namespace vantrel
