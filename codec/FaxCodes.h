#pragma once

#include <cstdint>

namespace vantrel {

// A code word of the fax coding of CCITT T.4 in one dimension ("Modified
// Huffman"): white and black runs, each told by its own code words. A run
// is coded as make-up words of multiples of 64 pixels, then one
// terminating word of 0 to 63 pixels. End of line is twelve bits,
// 000000000001, which fill bits of 0 may precede.
struct FaxCode {
    enum class Kind : std::uint8_t {
        Invalid,     // no code word starts so
        Terminating, // the run's last word; the colour changes after it
        MakeUp,      // 64 pixels or a multiple, more words follow
        EndOfLine,
    };
    std::uint16_t run = 0;
    std::uint8_t length = 0; // in bits
    Kind kind = Kind::Invalid;
};

// The longest code word, in bits; faxCodeAt() looks this many bits ahead.
constexpr int kFaxLookAhead = 13;

// The code word that the kFaxLookAhead bits `ahead` (the first in the
// highest bit) start with, for a run of white or black. Only the ones
// starting with eight or more zeros, bar end of line, are Invalid: such
// bits can only be fill before an end of line, or corrupt.
const FaxCode& faxCodeAt(bool black, std::uint32_t ahead);

} // namespace vantrel
