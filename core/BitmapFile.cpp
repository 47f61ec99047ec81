#include "BitmapFile.h"

#include "BitmapError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Closes the descriptor on every way out of the constructor; the mapping
// stays valid after close.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void cannotOpen(const std::string& path, const char* what, int error)
{
    throw BitmapError(BitmapError::Reason::CannotOpen, path,
                      std::string(what) + ": " + std::strerror(error));
}

} // namespace

BitmapFile::BitmapFile(const std::string& path, Access access)
    : path_(path), writable_(access == Access::ReadWrite)
{
    // O_NOFOLLOW is not used: a user may well open a picture through a link.
    // O_NONBLOCK keeps a FIFO planted under a .bmp name from hanging the open.
    const int flags = (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const Descriptor file{::open(path.c_str(), flags)};
    if (file.fd < 0)
        cannotOpen(path, "open", errno);

    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        cannotOpen(path, "stat", errno);
    if (!S_ISREG(info.st_mode))
        cannotOpen(path, "not a regular file", EINVAL);

    size_ = info.st_size;
    if (size_ == 0)
        return; // nothing to map; every position is outside the file

    const int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
    void* mapped = ::mmap(nullptr, std::size_t(size_), protection, MAP_SHARED, file.fd, 0);
    if (mapped == MAP_FAILED)
        cannotOpen(path, "mmap", errno);
    bytes_ = static_cast<std::uint8_t*>(mapped);
    ::madvise(mapped, std::size_t(size_), MADV_SEQUENTIAL);
}

BitmapFile::~BitmapFile()
{
    if (bytes_)
        ::munmap(bytes_, std::size_t(size_));
}

std::int32_t BitmapFile::readInt32(OneBasedPos p) const
{
    if (!holds(p, 4))
        throw BitmapError(BitmapError::Reason::CutShort, path_,
                          "file ends before byte " + std::to_string(p + 3));
    const std::uint32_t value = std::uint32_t(readByte(p)) | std::uint32_t(readByte(p + 1)) << 8
        | std::uint32_t(readByte(p + 2)) << 16 | std::uint32_t(readByte(p + 3)) << 24;
    return std::int32_t(value);
}

} // namespace vantrel
