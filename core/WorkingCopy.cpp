#include "WorkingCopy.h"

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "SizeLimits.h"
#include "ThreadShares.h"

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

[[noreturn]] void noRoom(const std::string& path, std::int64_t needed, int error)
{
    throw BitmapError(BitmapError::Reason::NoRoom, path,
                      "no room for " + std::to_string(needed) + " bytes", error, needed);
}

// Writes `size` zero bytes from the start of the empty file: blocks of
// its own, where the file system cannot reserve them otherwise. 0 or the
// errno of the failed write.
int writeZeros(int fd, std::int64_t size)
{
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    static const std::vector<std::uint8_t> zeros(kBlock, 0);
    for (std::int64_t done = 0; done < size;) {
        const ssize_t put = ::pwrite(fd, zeros.data(), std::size_t(std::min<std::int64_t>(kBlock, size - done)), done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : ENOSPC;
        done += put;
    }
    return 0;
}

// Reserves `size` bytes for the file, so that writing through the mapping
// later cannot run out of disk: a sparse file would turn a full disk into
// a fault under a pass.
void reserve(int fd, const std::string& path, std::int64_t size)
{
    struct statvfs room {};
    if (::fstatvfs(fd, &room) == 0 && std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize) < size
        && room.f_blocks != 0)
        noRoom(path, size, ENOSPC);
    int error = ::posix_fallocate(fd, 0, size);
    if (error == EOPNOTSUPP || error == EINVAL) // a file system that cannot reserve: write the blocks
        error = writeZeros(fd, size);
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
    runShares(unsigned(shares), populate);
#else
    (void)bytes;
    (void)size;
#endif
}

} // namespace

WorkingCopy::WorkingCopy(FileDescriptor fd, std::unique_ptr<MappedFile> file, const Geometry& geometry)
    : fd_(std::move(fd)), file_(std::move(file)), geometry_(geometry)
{
}

WorkingCopy::~WorkingCopy() = default;

std::unique_ptr<WorkingCopy> WorkingCopy::create(FileDescriptor fd, const std::string& path, std::int32_t width,
                                                 std::int32_t height)
{
    const std::int64_t size = checkedCanonicalFileSize(width, height, path);
    reserve(fd.get(), path, size);
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::ReadWrite);
    mapPagesForWriting(file->data(), file->size());
    // The header lies in the first page, which the reservation backs.
    bmp::writeCanonicalHeader(file->data(), width, height);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(std::move(fd), std::move(file), geometry));
}

std::unique_ptr<WorkingCopy> WorkingCopy::adopt(FileDescriptor fd, const std::string& path)
{
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::ReadWrite);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(std::move(fd), std::move(file), geometry));
}

CanonicalPixels WorkingCopy::pixels() const
{
    return {geometry_.row(*file_, 0), geometry_.width(), geometry_.ImgHeight};
}

std::int64_t WorkingCopy::currentSize() const
{
    struct stat info {};
    return ::fstat(fd_.get(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

void WorkingCopy::requireWhole() const { requirePixelArray(currentSize(), path(), geometry_); }

} // namespace vantrel
