#pragma once

#include "BitmapError.h"
#include "CanonicalPixels.h"
#include "PixelStores.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vantrel {

// The picture as a run-length or fax decoder fills it: a position that
// only moves forward, from the bottom row up (the order the rows are
// coded in), and runs of pixels written at it. Every pixel the position
// passes over without a colour takes the `undefined` colour, so that when
// the data is done no pixel is left as it was: the same file always
// decodes to the same picture. A run-length decoder clips a run that
// reaches past its row's end at that end (the common writers code each row
// with its fill, so their last run of a row often reaches one to three
// pixels past it); the fax decoder refuses such a run as corrupt data.
// Pixels past the last row are refused by both.
class CodedPicture {
public:
    CodedPicture(const CanonicalPixels& into, std::uint32_t undefined, const std::string& path)
        : into_(into), undefined_(undefined), path_(path)
    {
    }

    std::int32_t x() const { return x_; }
    std::int32_t y() const { return y_; } // counted from the bottom row
    bool done() const { return y_ >= into_.height; }

    // Refuses `count` more pixels unless they fit in the row.
    void expect(std::int64_t count) const
    {
        if (done())
            corrupt("pixels coded past the last row");
        if (count > into_.width - x_)
            corrupt("a run crosses the end of its row");
    }

    // How many of `count` more pixels fit in the row: the rest are dropped
    // and the row is then full. Refuses pixels past the last row.
    std::int64_t fit(std::int64_t count) const
    {
        if (done())
            corrupt("pixels coded past the last row");
        return std::min<std::int64_t>(count, into_.width - x_);
    }

    // Writes `count` pixels of `colour` (checked as expect() does).
    void run(std::int64_t count, std::uint32_t colour)
    {
        expect(count);
        fill(count, colour);
    }

    // Writes the pixels of a run of `count` pixels of `colour` that fit in
    // the row, as fit() says.
    void clippedRun(std::int64_t count, std::uint32_t colour) { fill(fit(count), colour); }
    // Writes `count` pixels, the k-th of colour colourAt(k), whose place
    // expect() or fit() has checked.
    template <typename ColourAt>
    void pixels(std::int64_t count, ColourAt&& colourAt)
    {
        storePixels(into_.row(y_) + 3 * std::int64_t(x_), count, x_ + count == into_.width, colourAt);
        x_ += std::int32_t(count);
    }

    // Writes one pixel whose place expect() or fit() has checked.
    void pixel(std::uint32_t colour)
    {
        std::uint8_t* at = into_.row(y_) + 3 * std::int64_t(x_);
        if (++x_ == into_.width)
            storeExact(at, colour);
        else
            storeWide(at, colour);
    }

    // The rest of the row is undefined; goes to the start of the next.
    // Past the last row there is nothing left to end.
    void endLine()
    {
        if (done())
            return;
        undefinedUpTo(y_ + 1, 0);
    }

    // Moves `right` pixels right and `up` rows up, over undefined pixels.
    void move(std::int64_t right, std::int64_t up)
    {
        if (done() || x_ + right > into_.width || y_ + up >= into_.height)
            corrupt("a move past the picture");
        undefinedUpTo(std::int32_t(y_ + up), std::int32_t(x_ + right));
    }

    // Every pixel not reached yet is undefined.
    void finish() { undefinedUpTo(into_.height, 0); }

private:
    void fill(std::int64_t count, std::uint32_t colour)
    {
        if (count == 0)
            return;
        fillPixels(into_.row(y_) + 3 * std::int64_t(x_), count, colour, x_ + count == into_.width);
        x_ += std::int32_t(count);
    }

    [[noreturn]] void corrupt(const char* what) const
    {
        throw BitmapError(BitmapError::Reason::CorruptPixels, path_, what);
    }

    // Fills the undefined colour from the position up to (toX, toY), which
    // lies at or after it.
    void undefinedUpTo(std::int32_t toY, std::int32_t toX)
    {
        while (y_ < toY) {
            fillPixels(into_.row(y_) + 3 * std::int64_t(x_), into_.width - x_, undefined_, true);
            x_ = 0;
            ++y_;
        }
        if (toX > x_) {
            fillPixels(into_.row(y_) + 3 * std::int64_t(x_), toX - x_, undefined_, toX == into_.width);
            x_ = toX;
        }
    }

    const CanonicalPixels& into_;
    std::uint32_t undefined_;
    const std::string& path_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

} // namespace vantrel
