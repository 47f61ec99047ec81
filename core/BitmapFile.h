#pragma once

#include <cassert>
#include <cstdint>
#include <string>

namespace vantrel {

// A byte position in a file counted from 1: position p is offset p - 1.
using OneBasedPos = std::int64_t;

// A bitmap file opened for one pass, with 1-based positioned access to its
// bytes. The file is memory-mapped, so a read or write costs a memory access
// instead of a system call; a read-write mapping is shared, so writes land in
// the file itself. The mapping covers exactly the file: it never grows, and
// callers check positions against size() (the geometry check does) before a
// pass starts.
class BitmapFile {
public:
    enum class Access { Read, ReadWrite };

    // Throws BitmapError (CannotOpen) when the file cannot be opened or mapped.
    BitmapFile(const std::string& path, Access access);
    ~BitmapFile();
    BitmapFile(const BitmapFile&) = delete;
    BitmapFile& operator=(const BitmapFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }
    bool holds(OneBasedPos first, std::int64_t count) const
    {
        return first >= 1 && count >= 0 && first - 1 <= size_ - count;
    }

    std::uint8_t readByte(OneBasedPos p) const
    {
        assert(holds(p, 1));
        return bytes_[p - 1];
    }
    void writeByte(OneBasedPos p, std::uint8_t value)
    {
        assert(writable_ && holds(p, 1));
        bytes_[p - 1] = value;
    }
    // Signed little-endian 32-bit number at p to p + 3. Throws BitmapError
    // (TooShort) when the file ends before p + 3.
    std::int32_t readInt32(OneBasedPos p) const;

    // The mapped bytes, for passes that work on whole rows.
    std::uint8_t* rowData(OneBasedPos p) const
    {
        assert(holds(p, 0));
        return bytes_ + (p - 1);
    }

private:
    std::string path_;
    std::uint8_t* bytes_ = nullptr;
    std::int64_t size_ = 0;
    bool writable_ = false;
};

} // namespace vantrel
