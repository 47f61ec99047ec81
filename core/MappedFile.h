#pragma once

#include <cassert>
#include <cstdint>
#include <string>

namespace vantrel {

// A byte position in a file counted from 1: position p is offset p - 1.
using OneBasedPos = std::int64_t;

// A file mapped into memory whole, so that a read or write of its bytes
// costs a memory access instead of a system call; a read-write mapping is
// shared, so writes land in the file itself. The mapping covers the file
// as it was when mapped and never grows; callers check what they walk
// against size() (the geometry read does) before a pass starts.
class MappedFile {
public:
    enum class Access { Read, ReadWrite };

    // Opens and maps the file at `path`. Throws BitmapError (CannotOpen)
    // when it cannot be opened or mapped or is not a regular file.
    MappedFile(const std::string& path, Access access);
    // Maps the file open as `fd` (which may be closed afterwards); `path`
    // names it in messages.
    MappedFile(int fd, const std::string& path, Access access);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }
    bool writable() const { return writable_; }
    // Whether the `count` bytes from position `first` lie inside the file.
    bool spans(OneBasedPos first, std::int64_t count) const
    {
        return first >= 1 && count >= 0 && first - 1 <= size_ - count;
    }

    std::uint8_t readByte(OneBasedPos p) const
    {
        assert(spans(p, 1));
        return bytes_[p - 1];
    }
    void writeByte(OneBasedPos p, std::uint8_t value)
    {
        assert(writable_ && spans(p, 1));
        bytes_[p - 1] = value;
    }
    // Signed little-endian 32-bit number at p to p + 3. Throws BitmapError
    // (CutShort) when the file ends before p + 3.
    std::int32_t readInt32(OneBasedPos p) const;

    // The mapped bytes from 0-based `offset` on, for passes that work on
    // whole rows.
    std::uint8_t* data(std::int64_t offset = 0) const
    {
        assert(offset >= 0 && offset <= size_);
        return bytes_ + offset;
    }

private:
    void map(int fd, Access access);

    std::string path_;
    std::uint8_t* bytes_ = nullptr;
    std::int64_t size_ = 0;
    bool writable_ = false;
};

} // namespace vantrel
