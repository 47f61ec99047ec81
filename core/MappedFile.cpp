/*
 * Maps a regular file whole and shared, and reads bounds-checked numbers from it. Both
 * constructors go through map, which leaves bytes_ null unless mmap succeeds, so the destructor
 * unmaps only a real mapping. The mapping outlives its descriptor: the path constructor closes its
 * own, the other leaves the caller's open.
 */
#include "MappedFile.h"

#include "BitmapError.h"
#include "BitmapLayout.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

[[noreturn]] void cannotOpen(const std::string& path, const char* what, int error)
{
    throw BitmapError(BitmapError::Reason::CannotOpen, path, std::string(what) + ": " + std::strerror(error), error);
}

} // namespace

MappedFile::MappedFile(const std::string& path, Access access) : path_(path)
{
    // O_NONBLOCK keeps a FIFO planted under the name from hanging the open.
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        cannotOpen(path, "open", errno);
    // The destructor does not run when a constructor throws, so the descriptor must be closed
    // here.
    try {
        map(fd, access);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

MappedFile::MappedFile(int fd, const std::string& path, Access access) : path_(path) { map(fd, access); }

void MappedFile::map(int fd, Access access)
{
    writable_ = access == Access::ReadWrite;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        cannotOpen(path_, "stat", errno);
    // A FIFO or device opened without blocking is turned away here; fstat succeeded, so errno says
    // nothing and a code is chosen.
    if (!S_ISREG(info.st_mode))
        cannotOpen(path_, "not a regular file", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    size_ = info.st_size;
    // mmap refuses a length of zero, so an empty file keeps a null bytes_.
    if (size_ == 0)
        return; // nothing to map; every position is outside the file

    const int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
    void* mapped = ::mmap(nullptr, std::size_t(size_), protection, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        cannotOpen(path_, "mmap", errno);
    bytes_ = static_cast<std::uint8_t*>(mapped);
}

MappedFile::~MappedFile()
{
    if (bytes_)
        ::munmap(bytes_, std::size_t(size_));
}

std::int32_t MappedFile::readInt32(OneBasedPos p) const
{
    // In a 10-byte file p = 7 is the last that fits; p = 8 reports byte 11.
    if (!spans(p, 4))
        throw BitmapError(BitmapError::Reason::CutShort, path_, "file ends before byte " + std::to_string(p + 3));
    return std::int32_t(bmp::get32(bytes_ + (p - 1)));
}

} // namespace vantrel
