// The run-length codings: RLE8 and RLE4 (palette indices of 8 and 4 bits)
// and OS/2's RLE24 (colours of 3 bytes, blue, green, red). Pixels the data
// leaves undefined, skipped by a move, cut off by an early end of line or
// of bitmap, or missing because the data ends early, take palette entry 0,
// or black for RLE24 (data that ends before any pixel is refused). A run, encoded or absolute, that reaches past the
// end of its row is clipped there: its pixels up to the row's end are
// written, the rest dropped (their bytes are still read), and the next code
// carries on as if the run had ended at the row's end. A run never wraps
// onto the next row.

#include "PixelDecoders.h"

#include "BitmapLayout.h"
#include "CodedBytes.h"
#include "CodedPicture.h"

namespace vantrel {

namespace {

// What each coding stores a pixel as, and how an absolute run is padded.
// encoded() writes a run of `count` pixels whose coded value starts with
// the byte `value`; absolute() reads a run of `count` pixels stored as they
// are. Both write only the pixels that fit in the row (CodedPicture::fit)
// and return false where the data ends.
class Rle8Pixels {
public:
    Rle8Pixels(const Palette& palette, const std::string& path) : palette_(palette), path_(path) {}

    bool encoded(CodedBytes&, CodedPicture& picture, int count, int value)
    {
        const std::int64_t shown = picture.fit(count);
        if (shown > 0)
            picture.clippedRun(shown, colour(value));
        return true;
    }
    bool absolute(CodedBytes& in, CodedPicture& picture, int count)
    {
        const std::int64_t shown = picture.fit(count);
        const int padded = count + count % 2;
        if (const std::uint8_t* indices = in.take(std::size_t(padded))) {
            std::uint32_t seen = 0;
            picture.pixels(shown, [&](std::int64_t k) {
                const std::uint32_t c = palette_[indices[k]];
                seen |= c;
                return c;
            });
            if (seen & Palette::kMissing)
                missing();
            return true;
        }
        for (int i = 0; i < count; ++i) {
            const int index = in.next();
            if (index < 0)
                return false;
            if (i < shown)
                picture.pixel(colour(index));
        }
        return count % 2 == 0 || in.next() >= 0;
    }

private:
    [[noreturn]] void missing() const
    {
        throw BitmapError(BitmapError::Reason::BadPaletteIndex, path_,
                          "a pixel refers to a palette entry the file does not have");
    }
    std::uint32_t colour(int index) const
    {
        if (!palette_.holds(std::uint32_t(index)))
            missing();
        return palette_[std::uint32_t(index)];
    }

    const Palette& palette_;
    const std::string& path_;
};

class Rle4Pixels {
public:
    Rle4Pixels(const Palette& palette, const std::string& path) : palette_(palette), path_(path) {}

    // The run alternates the two indices of its byte, the high one first.
    bool encoded(CodedBytes&, CodedPicture& picture, int count, int pair)
    {
        const std::int64_t shown = picture.fit(count);
        if (shown == 0)
            return true;
        const std::uint32_t high = colour(pair >> 4);
        const std::uint32_t low = shown > 1 ? colour(pair & 0xf) : high;
        for (std::int64_t i = 0; i < shown; ++i)
            picture.pixel(i % 2 == 0 ? high : low);
        return true;
    }
    bool absolute(CodedBytes& in, CodedPicture& picture, int count)
    {
        const std::int64_t shown = picture.fit(count);
        int pair = 0;
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0 && (pair = in.next()) < 0)
                return false;
            if (i < shown)
                picture.pixel(colour(i % 2 == 0 ? pair >> 4 : pair & 0xf));
        }
        const int bytes = (count + 1) / 2;
        return bytes % 2 == 0 || in.next() >= 0;
    }

private:
    std::uint32_t colour(int index) const
    {
        if (!palette_.holds(std::uint32_t(index)))
            throw BitmapError(BitmapError::Reason::BadPaletteIndex, path_,
                              "a pixel refers to a palette entry the file does not have");
        return palette_[std::uint32_t(index)];
    }

    const Palette& palette_;
    const std::string& path_;
};

class Rle24Pixels {
public:
    // The value is the colour's blue byte; green and red follow.
    bool encoded(CodedBytes& in, CodedPicture& picture, int count, int blue)
    {
        const int green = in.next(), red = in.next();
        if (red < 0)
            return false;
        picture.clippedRun(count, bgrColour(std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red)));
        return true;
    }
    // The count is of pixels, 3 bytes each.
    bool absolute(CodedBytes& in, CodedPicture& picture, int count)
    {
        const std::int64_t shown = picture.fit(count);
        for (int i = 0; i < count; ++i) {
            std::uint32_t colour;
            if (!next(in, colour))
                return false;
            if (i < shown)
                picture.pixel(colour);
        }
        return count % 2 == 0 || in.next() >= 0;
    }

private:
    static bool next(CodedBytes& in, std::uint32_t& colour)
    {
        const int blue = in.next(), green = in.next(), red = in.next();
        if (red < 0)
            return false;
        colour = bgrColour(std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red));
        return true;
    }
};

// Data that ends before its end-of-bitmap code keeps the pixels it coded;
// data that ends before coding any is refused as cut short, rather than
// shown as a picture of the undefined colour alone.
template <typename Pixels>
void decodeWith(CodedBytes& in, CodedPicture& picture, Pixels pixels, const std::string& path)
{
    bool coded = false;
    bool ended = false;
    for (;;) {
        const int first = in.next();
        const int second = in.next();
        if (second < 0)
            break;
        if (first != bmp::kRleEscape) {
            coded = true;
            if (!pixels.encoded(in, picture, first, second))
                break;
        } else if (second == bmp::kRleEndOfLine) {
            picture.endLine();
        } else if (second == bmp::kRleEndOfBitmap) {
            ended = true;
            break;
        } else if (second == bmp::kRleDelta) {
            const int right = in.next();
            const int up = in.next();
            if (up < 0)
                break;
            picture.move(right, up);
        } else {
            coded = true;
            if (!pixels.absolute(in, picture, second))
                break;
        }
    }
    if (!coded && !ended)
        throw BitmapError(BitmapError::Reason::CutShort, path, "the pixel data ends before its first pixel");
    picture.finish();
}

} // namespace

void decodeRunLengths(const BitmapSource& file, const Storage& storage, const CanonicalPixels& into)
{
    CodedBytes in(file, storage.pixelOffset, storage.dataEnd);
    const std::string& path = file.path();
    switch (storage.coding) {
    case Storage::Coding::Rle8: {
        CodedPicture picture(into, storage.palette[0], path);
        decodeWith(in, picture, Rle8Pixels(storage.palette, path), path);
        break;
    }
    case Storage::Coding::Rle4: {
        CodedPicture picture(into, storage.palette[0], path);
        decodeWith(in, picture, Rle4Pixels(storage.palette, path), path);
        break;
    }
    default: {
        CodedPicture picture(into, bgrColour(0, 0, 0), path);
        decodeWith(in, picture, Rle24Pixels(), path);
        break;
    }
    }
}

} // namespace vantrel
