#pragma once

#include "BitmapSource.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vantrel {

// The coded pixel data of a compressed bitmap, from `begin` to `end` of the
// file, read a piece at a time as a decoder takes it byte by byte. The end
// is where the file ended when its headers were read; a file that shrank
// since throws BitmapError (CutShort).
class CodedBytes {
public:
    static constexpr std::int64_t kPieceBytes = std::int64_t(1) << 20;

    CodedBytes(const BitmapSource& file, std::int64_t begin, std::int64_t end)
        : file_(file), next_(begin), end_(end),
          piece_(new std::uint8_t[std::size_t(std::clamp<std::int64_t>(end - begin, 1, kPieceBytes))])
    {
    }

    // The next byte, or -1 where the data ends.
    int next()
    {
        if (at_ == held_ && !refill())
            return -1;
        return piece_[at_++];
    }

    // The next `count` bytes where they lie together in the piece read, or
    // null (and nothing taken) when they do not: then next() takes them.
    const std::uint8_t* take(std::size_t count)
    {
        if (held_ - at_ < count)
            return nullptr;
        const std::uint8_t* bytes = piece_.get() + at_;
        at_ += count;
        return bytes;
    }

private:
    bool refill()
    {
        const std::int64_t count = std::min(kPieceBytes, end_ - next_);
        if (count <= 0)
            return false;
        file_.read(next_, piece_.get(), std::size_t(count));
        next_ += count;
        at_ = 0;
        held_ = std::size_t(count);
        return true;
    }

    const BitmapSource& file_;
    std::int64_t next_; // file offset of the next piece
    std::int64_t end_;
    std::unique_ptr<std::uint8_t[]> piece_;
    std::size_t at_ = 0;
    std::size_t held_ = 0;
};

} // namespace vantrel
