#include "WorkingCopy.h"

#include "BitmapError.h"
#include "BitmapLayout.h"
#include "FileRoom.h"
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

// Maps every page of the fresh file writable before the picture is read
// into it, a share of the pages on each of a few threads. Left to the
// first writes, each 4 KiB page costs a fault of its own, one after the
// other: 393,000 of them for a 1.5 GiB picture, which took longer than
// reading the picture itself. Only a speed-up: where the system cannot do
// it, the writes fault the pages in as before.
void mapPagesForWriting(std::uint8_t* bytes, std::int64_t size)
{
#ifdef MADV_POPULATE_WRITE
    // A small copy's few faults cost less than the call: many small
    // pictures opened at once (one a job) would mostly wait on each
    // other's page-table locks in it.
    constexpr std::int64_t kFewPages = std::int64_t(16) << 20;
    if (size < kFewPages)
        return;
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
                                                 std::int32_t height, bmp::Resolution resolution)
{
    const std::int64_t size = checkedCanonicalFileSize(width, height, path);
    reserveFileRoom(fd.get(), path, size);
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::ReadWrite);
    mapPagesForWriting(file->data(), file->size());
    // The header lies in the first page, which the reservation backs.
    bmp::writeCanonicalHeader(file->data(), width, height, resolution);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(std::move(fd), std::move(file), geometry));
}

std::unique_ptr<WorkingCopy> WorkingCopy::adopt(FileDescriptor fd, const std::string& path)
{
    auto file = std::make_unique<MappedFile>(fd.get(), path, MappedFile::Access::ReadWrite);
    const Geometry geometry = readGeometry(*file);
    return std::unique_ptr<WorkingCopy>(new WorkingCopy(std::move(fd), std::move(file), geometry));
}

void WorkingCopy::setResolution(bmp::Resolution resolution)
{
    std::uint8_t* info = file_->data(bmp::kFileHeaderSize);
    bmp::put32(info + bmp::kXPixelsPerMetre, std::uint32_t(resolution.x));
    bmp::put32(info + bmp::kYPixelsPerMetre, std::uint32_t(resolution.y));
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
