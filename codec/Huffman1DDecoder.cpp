// OS/2's 1-bit "Huffman 1D" coding: the one-dimensional fax coding of
// CCITT T.4 (FaxCodes.h). How it sits in a bitmap file is documented
// thinly, so the reader takes the plainest reading and accepts the common
// variants of the rest:
//
// - Bits are read from the most significant bit of each byte first, as
//   fax data and OS/2's own viewers have them.
// - A white run is palette entry 0, a black run entry 1. Every row starts
//   with a white run, of 0 pixels when the row starts with entry 1.
// - Rows follow each other bit to bit, the bottom row first as in every
//   other coding of the format; a row ends when its runs reach the width.
// - End of line codes are optional: any number of them, each after any
//   number of zero fill bits (which is how writers align them to a byte),
//   may stand before a row. One inside a row ends the row early, like the
//   end of line of the run-length codings. Two in a row with no run
//   between them (the fax "return to control", six of them) end the
//   picture, as does the end of the file.
//
// Pixels the data leaves out take palette entry 0. A run that crosses the
// end of its row, or bits that are no code word, are refused as corrupt.

#include "PixelDecoders.h"

#include "CodedBytes.h"
#include "CodedPicture.h"
#include "FaxCodes.h"

#include <algorithm>
#include <bit>

namespace vantrel {

namespace {

// The coded data as bits, the first in the highest bit of a 64-bit window.
// Past the end of the data the window holds zeros, which held() does not
// count.
class FaxBits {
public:
    explicit FaxBits(CodedBytes& in) : in_(in) {}

    // Tops the window up with whole bytes while there is room and data.
    void fill()
    {
        while (held_ <= 56) {
            const int byte = in_.next();
            if (byte < 0)
                return;
            window_ |= std::uint64_t(byte) << (56 - held_);
            held_ += 8;
        }
    }
    int held() const { return held_; }
    std::uint64_t window() const { return window_; }
    std::uint32_t ahead() const { return std::uint32_t(window_ >> (64 - kFaxLookAhead)); }
    void skip(int count)
    {
        window_ = count < 64 ? window_ << count : 0;
        held_ -= count;
    }

private:
    CodedBytes& in_;
    std::uint64_t window_ = 0;
    int held_ = 0;
};

constexpr FaxCode kEndOfData{};

// The next code word for a run of the given colour: a run, an end of line,
// or kEndOfData (Invalid) where the data ends, also inside a code word.
FaxCode nextCode(FaxBits& bits, bool black, const std::string& path)
{
    bits.fill();
    if (bits.held() == 0)
        return kEndOfData;
    const FaxCode& code = faxCodeAt(black, bits.ahead());
    if (code.kind != FaxCode::Kind::Invalid) {
        if (code.length > bits.held())
            return kEndOfData;
        bits.skip(code.length);
        return code;
    }
    // Eight zeros or more: fill bits, which must lead to an end of line
    // (eleven zeros and a one) unless the data ends with them.
    int zeros = 0;
    for (;;) {
        const int leading = std::min(std::countl_zero(bits.window()), bits.held());
        zeros += leading;
        bits.skip(leading);
        if (bits.held() > 0)
            break;
        bits.fill();
        if (bits.held() == 0)
            return kEndOfData;
    }
    if (zeros < 11)
        throw BitmapError(BitmapError::Reason::CorruptPixels, path, "bits that are no fax code word");
    bits.skip(1);
    return {0, 12, FaxCode::Kind::EndOfLine};
}

} // namespace

void decodeHuffman1D(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    const std::string& path = file.path();
    const Palette& palette = storage.palette;
    CodedBytes in(file, storage.pixelOffset, storage.dataEnd);
    FaxBits bits(in);
    CodedPicture picture(into, palette[0], path);

    bool black = false;       // the colour of the next run
    bool rowStarted = false;  // a run of this row has been read
    int endsOfLine = 0;       // read since the last run
    while (!picture.done()) {
        const FaxCode code = nextCode(bits, black, path);
        if (code.kind == FaxCode::Kind::Invalid)
            break;
        if (code.kind == FaxCode::Kind::EndOfLine) {
            if (rowStarted) {
                picture.endLine();
                rowStarted = false;
                black = false;
                endsOfLine = 1;
            } else if (++endsOfLine == 2) {
                break;
            }
            continue;
        }
        endsOfLine = 0;
        rowStarted = true;
        if (code.run > 0) {
            if (black && !palette.holds(1))
                throw BitmapError(BitmapError::Reason::BadPaletteIndex, path,
                                  "a pixel refers to a palette entry the file does not have");
            picture.run(code.run, palette[black ? 1 : 0]);
        }
        if (code.kind == FaxCode::Kind::Terminating) {
            black = !black;
            if (picture.x() == into.width) {
                picture.endLine();
                rowStarted = false;
                black = false;
            }
        }
    }
    picture.finish();
}

} // namespace vantrel
