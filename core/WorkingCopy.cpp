#include "WorkingCopy.h"

#include "BitmapError.h"
#include "BitmapLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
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

// Maps every page of the fresh file writable before the picture is read
// into it, a share of the pages on each of a few threads. Left to the
// first writes, each 4 KiB page costs a fault of its own, one after the
// other: 393,000 of them for a 1.5 GiB picture, which took longer than
// reading the picture itself. Only a speed-up: where the system cannot do
// it, the writes fault the pages in as before.
void mapPagesForWriting(std::uint8_t* bytes, std::int64_t size)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::int64_t kBytesAShare = std::int64_t(64) << 20;
    constexpr std::int64_t kMostShares = 8;
    constexpr std::int64_t kPage = 4096;
    const std::int64_t shares = std::clamp<std::int64_t>(
        std::min<std::int64_t>(size / kBytesAShare, std::int64_t(std::thread::hardware_concurrency())), 1,
        kMostShares);
    const auto populate = [&](std::int64_t i) {
        const std::int64_t from = size * i / shares / kPage * kPage;
        const std::int64_t to = i + 1 == shares ? size : size * (i + 1) / shares / kPage * kPage;
        ::madvise(bytes + from, std::size_t(to - from), MADV_POPULATE_WRITE);
    };
    std::vector<std::thread> others;
    for (std::int64_t i = 1; i < shares; ++i)
        others.emplace_back(populate, i);
    populate(0);
    for (std::thread& t : others)
        t.join();
#else
    (void)bytes;
    (void)size;
#endif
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
    mapPagesForWriting(file->data(), file->size());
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
