#include "WorkingCopy.h"

#include "BitmapError.h"
#include "BitmapLayout.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Closes a descriptor on every way out unless released.
struct OwnedDescriptor {
    int fd;
    ~OwnedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

[[noreturn]] void noRoom(const std::string& path, std::int64_t needed, int error)
{
    throw BitmapError(BitmapError::Reason::NoRoom, path,
                      "no room for " + std::to_string(needed) + " bytes", error, needed);
}

// Reserves `size` bytes for the file, so that writing through the mapping
// later cannot run out of disk.
void reserve(int fd, const std::string& path, std::int64_t size)
{
    struct statvfs room {};
    if (::fstatvfs(fd, &room) == 0 && std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize) < size
        && room.f_blocks != 0)
        noRoom(path, size, ENOSPC);
    int error = ::posix_fallocate(fd, 0, size);
    if (error == EOPNOTSUPP || error == EINVAL) // a file system that cannot reserve: size it at least
        error = ::ftruncate(fd, size) == 0 ? 0 : errno;
    if (error == ENOSPC || error == EDQUOT)
        noRoom(path, size, error);
    if (error != 0)
        throw BitmapError(BitmapError::Reason::WriteFailed, path, std::strerror(error), error);
}

} // namespace

WorkingCopy::WorkingCopy(int fd, std::unique_ptr<MappedFile> file, const Geometry& geometry)
    : fd_(fd), file_(std::move(file)), geometry_(geometry)
{
}

WorkingCopy::~WorkingCopy() { ::close(fd_); }

std::unique_ptr<WorkingCopy> WorkingCopy::create(int fd, const std::string& path, std::int32_t width,
                                                 std::int32_t height)
{
    OwnedDescriptor owned{fd};
    const std::int64_t size = bmp::canonicalFileSize(width, height);
    if (size > bmp::kLargestFile)
        throw BitmapError(BitmapError::Reason::TooLarge, path, "larger than a bitmap file can be", 0, size);
    reserve(fd, path, size);
    auto file = std::make_unique<MappedFile>(fd, path, MappedFile::Access::ReadWrite);
    bmp::writeCanonicalHeader(file->data(), width, height);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(owned.release(), std::move(file), geometry));
}

std::unique_ptr<WorkingCopy> WorkingCopy::adopt(int fd, const std::string& path)
{
    OwnedDescriptor owned{fd};
    auto file = std::make_unique<MappedFile>(fd, path, MappedFile::Access::ReadWrite);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(owned.release(), std::move(file), geometry));
}

CanonicalPixels WorkingCopy::pixels() const
{
    return {file_->data(Geometry::kPixelArrayOffset), geometry_.width(), geometry_.ImgHeight};
}

std::int64_t WorkingCopy::currentSize() const
{
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? std::int64_t(info.st_size) : 0;
}

void WorkingCopy::requireWhole() const { requirePixelArray(currentSize(), path(), geometry_); }

} // namespace vantrel
